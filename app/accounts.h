#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Longest texts an account slot keeps, in UTF-8 bytes. The configuration
// form's fields take no more, and the form's apply and the start-up load cut
// to them, so an account registers with the same texts before and after a
// restart.
constexpr size_t kAccountServerBytes = 127; // "host:port"
constexpr size_t kAccountPortBytes = 7;     // the port field of the form
constexpr size_t kAccountHostBytes = kAccountServerBytes - 1 - kAccountPortBytes;
constexpr size_t kAccountUserBytes = 63;
constexpr size_t kAccountPasswordBytes = 64;
constexpr size_t kAccountPeriodBytes = 7;
// Longest status text, in characters.
constexpr qsizetype kAccountStatusChars = 15;

// One of the three fixed account slots. A slot is in use when reg_srv is not empty.
struct AccountRecord {
    int acc_id = -1;          // the stack's account id, -1 while not in the stack
    std::string reg_srv;      // "host:port"
    std::string display_user; // always equal to reg_user
    std::string reg_user;     // extension
    std::string reg_pwd;
    std::string reg_timeout; // registration period as decimal text
    bool is_enable = false;
    bool is_default = false;
    bool online = false;
    std::string status_text; // UTF-8, at most kAccountStatusChars characters
};

constexpr int kAccountSlots = 3;

extern std::array<AccountRecord, kAccountSlots> g_accounts;
extern int g_defaultAccount; // index of the default outgoing slot, -1 when none

bool InUse(const AccountRecord& slot);

// Fills the slot's texts, each cut back to a whole character within its
// limit; display_user gets the same text as reg_user.
void SetAccountTexts(AccountRecord& slot, std::string_view server, std::string_view user,
                     std::string_view password, std::string_view period);

// The status text, cut to kAccountStatusChars characters.
void SetStatusText(AccountRecord& slot, const QString& text);
