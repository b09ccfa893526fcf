/*
 * Registers the stored SIP accounts with the stack and keeps each slot's online flag and status
 * text in step with registration results. LoadAccounts copies the stored rows into the slots and
 * hands each enabled one to AddSipAccount. AddSipAccount fills the shared template
 * g_accountConfig, adds the account, then clears the template's pointers to its locals.
 * Registration results enter OnRegState, possibly off the UI thread, and are posted to
 * ApplyRegistrationStatus, which finds the slot by account id. ReregisterAccounts deletes and
 * re-adds each enabled slot that is still offline.
 */
#include "sip_accounts.h"

#include "account_rows.h"
#include "crash_stack.h"
#include "database.h"
#include "main_window_hooks.h"
#include "sip_callbacks.h"
#include "stack.h"
#include "ui_thread.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

pjsua_acc_config g_accountConfig;

namespace {

constexpr const char* kSender = "sip_dial_process";

// A label text with its one "%d" replaced by a number; the text is never
// used as a printf format.
QString WithNumber(const QString& pattern, int number) {
    QString text = pattern;
    // Only the first "%d" is replaced: "code %d" with 486 gives "code 486", and a pattern without
    // "%d" comes back unchanged.
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0)
        text.replace(at, 2, QString::number(number));
    return text;
}

} // namespace

int AddSipAccount(const AccountRecord& account) {
    if (!TelephonyRunning())
        return -1;
    char uri[256];
    // snprintf cuts a longer user and server to fit the 256-byte buffer.
    std::snprintf(uri, sizeof uri, "sip:%s@%s", account.reg_user.c_str(), account.reg_srv.c_str());
    // Copies give pj_str writable buffers that live until pjsua_acc_add has returned.
    std::string user = account.reg_user;
    std::string password = account.reg_pwd;

    g_accountConfig.id = pj_str(uri);
    g_accountConfig.reg_uri = pj_str(uri);
    // A negative reading is clamped to 0 before the unsigned cast.
    g_accountConfig.reg_timeout =
        static_cast<unsigned>(std::max(0, AtoiReading(account.reg_timeout.c_str())));
    g_accountConfig.cred_count = 1;
    pjsip_cred_info& cred = g_accountConfig.cred_info[0];
    // Realm "*" lets this one credential answer a challenge from any realm.
    cred.realm = pj_str(const_cast<char*>("*"));
    cred.scheme = pj_str(const_cast<char*>("digest"));
    cred.username = pj_str(user.data());
    cred.data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    cred.data = pj_str(password.data());

    pjsua_acc_id id = PJSUA_INVALID_ID;
    const pj_status_t status = pjsua_acc_add(&g_accountConfig, PJ_FALSE, &id);

    // The template must not keep pointers to these locals.
    g_accountConfig.id = pj_str(nullptr);
    g_accountConfig.reg_uri = pj_str(nullptr);
    cred.username = pj_str(nullptr);
    cred.data = pj_str(nullptr);

    // The caller stores -1 in the slot, and ReregisterAccounts skips such a slot, so a refused
    // account is not retried there.
    if (status != PJ_SUCCESS) {
        pjsua_perror(kSender, "Error operating sip account", 0);
        return -1;
    }
    return id;
}

void LoadAccounts() {
    KillMainWindowTimer(kStartupTimerId);
    if (g_mainWindowHooks.addTrayIcon)
        g_mainWindowHooks.addTrayIcon();

    const std::vector<AccountRow> rows = ReadAccountRows(kAccountSlots);
    // Stops at the shorter of rows and slots; slots without a row keep their contents.
    for (size_t k = 0; k < rows.size() && k < g_accounts.size(); ++k) {
        const AccountRow& row = rows[k];
        AccountRecord& slot = g_accounts[k];
        SetAccountTexts(slot, row.reg_srv, row.reg_user, row.reg_pwd, row.reg_timeout);
        slot.is_enable = row.is_enable;
        slot.is_default = row.is_default;
        slot.online = false;
        if (slot.is_enable) {
            slot.acc_id = AddSipAccount(slot);
            if (slot.is_default)
                g_defaultAccount = static_cast<int>(k);
            SetStatusText(slot, MainWindowText("uistr_acnt_registering"));
        } else {
            slot.acc_id = -1;
            SetStatusText(slot, MainWindowText("uistr_acnt_disabled"));
        }
    }

    // Status refresh every second, re-registration every 60 s.
    SetMainWindowTimer(kStatusTimerId, 1000);
    SetMainWindowTimer(kReregisterTimerId, 60000);
}

void ReregisterAccounts() {
    if (!TelephonyRunning())
        return;
    for (AccountRecord& slot : g_accounts) {
        if (!InUse(slot) || !slot.is_enable || slot.online || slot.acc_id == -1)
            continue;
        // The re-added account gets a new id; later results for the old id match no slot.
        pjsua_acc_del(slot.acc_id);
        slot.acc_id = AddSipAccount(slot);
    }
}

void ApplyRegistrationStatus(pjsua_acc_id acc_id, int status_code) {
    for (AccountRecord& slot : g_accounts) {
        if (!InUse(slot) || slot.acc_id != acc_id)
            continue;
        // Cleared first, so every code but 200 leaves the slot offline.
        slot.online = false;
        switch (status_code) {
        case 200:
            slot.online = true;
            SetStatusText(slot, MainWindowText("uistr_acnt_online"));
            break;
        case 403:
            SetStatusText(slot, MainWindowText("uistr_acnt_401"));
            break;
        case 404:
            SetStatusText(slot, MainWindowText("uistr_acnt_404"));
            break;
        case 408:
        case 503:
            // On a disabled slot, 408, 503 and unlisted codes leave the status text as it was.
            if (slot.is_enable)
                SetStatusText(slot, MainWindowText("uistr_acnt_timeout"));
            break;
        default:
            if (slot.is_enable)
                SetStatusText(slot, WithNumber(MainWindowText("uistr_acnt_retry_code"), status_code));
            break;
        }
        return;
    }
}

// Entered on the stack's worker thread, or inside pjsua_acc_add/del on the UI
// thread before the caller has stored the new id. The result is always
// queued, so it is applied on the UI thread, in order, once the slot holds
// its id.
void OnRegState(pjsua_acc_id acc_id) {
    ProvideCrashStack();
    pjsua_acc_info info;
    if (pjsua_acc_get_info(acc_id, &info) != PJ_SUCCESS)
        return;
    // The code is copied so the posted lambda holds no reference to the local info.
    const int code = info.status;
    PostToUiThread([acc_id, code] { ApplyRegistrationStatus(acc_id, code); });
}
