#include "accounts.h"
#include "paths.h"
#include "settings.h"

std::string g_programDir;
std::string g_appDataDir;
SystemSettings g_settings;
std::array<AccountRecord, kAccountSlots> g_accounts;
int g_defaultAccount = -1;

#include "crash_handler.h"

// Pulls the crash handler's installer into every program that uses these globals.
[[gnu::used]] static const bool* const kCrashHandlerAnchor = &g_crashHandlerInstalled;
