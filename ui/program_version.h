#pragma once

// The version line of the tray icon's tooltip and balloon and the about box.
inline constexpr char kProgramVersion[] = "KORVEL QZV T47 V2.0.5";
