#pragma once

#include "accounts.h"

#include <pjsua-lib/pjsua.h>

// The account template, reset to the stack's defaults at bring-up and filled
// in again for every account AddSipAccount hands to the stack.
extern pjsua_acc_config g_accountConfig;

// Hands one slot to the stack, which starts registering it at once.
// Returns the stack's account id, or -1 when the stack refused it.
int AddSipAccount(const AccountRecord& account);

// Start-up timer: tray icon, the stored account rows into the slots (the
// enabled ones registered), then the status and re-registration timers.
void LoadAccounts();

// Re-registration timer: re-adds every enabled slot that is offline.
void ReregisterAccounts();

// Applies a registration result of the stack to the slot that holds acc_id:
// its online flag and status text. UI thread only.
void ApplyRegistrationStatus(pjsua_acc_id acc_id, int status_code);
