#pragma once

// The skins name Windows font faces ("宋体", "Arial"). Maps them to the faces
// installed here: WenQuanYi Micro Hei for the Chinese texts, Liberation Sans
// (metric-compatible with Arial) for the Latin ones. Call once after the
// application object exists and before any window is built.
void InstallSkinFontSubstitutes();
