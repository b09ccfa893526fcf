#pragma once

// Reads the settings row into g_settings and applies the defaults: ports 8060
// and 20000, both levels 30, recording folder = program folder. A missing
// database, table or row leaves the defaults only.
void LoadSettings();

// The quit-time save: rewrites the account table from g_accounts (slots with
// an empty server skipped, in slot order) and the settings row from g_settings,
// as one transaction. When any step fails nothing changes in the database, the
// failure is logged and the user is told; the result is then false.
bool SaveSettingsAndAccounts();
