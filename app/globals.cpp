/*
 * Defines the shared program state declared in the included headers.
 */
#include "accounts.h"
#include "paths.h"
#include "settings.h"

std::string g_programDir;
std::string g_appDataDir;
SystemSettings g_settings;
std::array<AccountRecord, kAccountSlots> g_accounts;
int g_defaultAccount = -1;
