#pragma once

#include <array>
#include <string>

// One of the three fixed account slots. A slot is in use when reg_srv is not empty.
struct AccountRecord {
    int acc_id = -1;          // the stack's account id, -1 while not in the stack
    std::string reg_srv;      // "host:port", at most 127 bytes
    std::string display_user; // always equal to reg_user, at most 63 bytes
    std::string reg_user;     // extension, at most 63 bytes
    std::string reg_pwd;      // at most 127 bytes
    std::string reg_timeout;  // registration period as decimal text, at most 7 bytes
    bool is_enable = false;
    bool is_default = false;
    bool online = false;
    std::string status_text; // UTF-8, at most 15 characters
};

constexpr int kAccountSlots = 3;

extern std::array<AccountRecord, kAccountSlots> g_accounts;
extern int g_defaultAccount; // index of the default outgoing slot, -1 when none
