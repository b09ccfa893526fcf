#pragma once

#include <string>

// The program folder (with a trailing '/') and the per-user data folder
// (without one). Both are set once at start.
extern std::string g_programDir;
extern std::string g_appDataDir;
