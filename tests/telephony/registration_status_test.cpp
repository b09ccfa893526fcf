// How a registration result of the stack turns into a slot's online flag and
// status text (no stack needed: the result is applied on the UI thread).

#include "accounts.h"
#include "main_window_hooks.h"
#include "sip_accounts.h"
#include "stack.h"
#include "telephony_host.h"

#include <gtest/gtest.h>

namespace {

struct StatusCase {
    int code;
    bool enabled;
    bool online;
    const char* text; // expected status text
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.code << (c.enabled ? " enabled" : " disabled");
}

class RegistrationStatus : public ::testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override {
        for (AccountRecord& slot : g_accounts)
            slot = AccountRecord();
        AccountRecord& slot = g_accounts[1];
        slot.reg_srv = "127.0.0.1:5060";
        slot.reg_user = slot.display_user = "801";
        slot.acc_id = 4;
        slot.online = true;
        slot.status_text = "before";
    }
    TelephonyHost host_;
};

TEST_P(RegistrationStatus, SetsOnlineFlagAndText) {
    const StatusCase& c = GetParam();
    g_accounts[1].is_enable = c.enabled;
    ApplyRegistrationStatus(4, c.code);
    EXPECT_EQ(g_accounts[1].online, c.online);
    EXPECT_EQ(g_accounts[1].status_text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RegistrationStatus,
    ::testing::Values(StatusCase{200, true, true, "在线"}, StatusCase{403, true, false, "密码错误"},
                      StatusCase{404, true, false, "账号错误"},
                      StatusCase{408, true, false, "超时等待重试.."},
                      StatusCase{503, true, false, "超时等待重试.."},
                      StatusCase{401, true, false, "错误:401 ,等待重试.."},
                      StatusCase{486, true, false, "错误:486 ,等待重试.."},
                      // A disabled account keeps its text on the retry codes.
                      StatusCase{503, false, false, "before"}, StatusCase{408, false, false, "before"},
                      StatusCase{480, false, false, "before"}, StatusCase{403, false, false, "密码错误"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) {
        return std::to_string(param.param.code) + (param.param.enabled ? "_enabled" : "_disabled");
    });

TEST(RegistrationStatusSlots, ResultForAnIdNoSlotHoldsChangesNothing) {
    TelephonyHost host;
    for (AccountRecord& slot : g_accounts)
        slot = AccountRecord();
    g_accounts[0].reg_srv = "127.0.0.1:5060";
    g_accounts[0].acc_id = 2;
    g_accounts[0].status_text = "before";
    // An emptied slot that still carries the id is not in use.
    g_accounts[2].acc_id = 3;
    ApplyRegistrationStatus(3, 200);
    ApplyRegistrationStatus(7, 200);
    EXPECT_FALSE(g_accounts[0].online);
    EXPECT_EQ(g_accounts[0].status_text, "before");
    EXPECT_FALSE(g_accounts[2].online);
    EXPECT_TRUE(g_accounts[2].status_text.empty());
}

TEST(RegistrationStatusSlots, OverlongLabelTextIsCutToFifteenCharacters) {
    TelephonyHost host;
    g_mainWindowHooks.uiString = [](const char*) {
        return QString::fromUtf8("错误:%d ,等待重试..再等一会儿吧");
    };
    for (AccountRecord& slot : g_accounts)
        slot = AccountRecord();
    g_accounts[0].reg_srv = "127.0.0.1:5060";
    g_accounts[0].acc_id = 0;
    g_accounts[0].is_enable = true;
    ApplyRegistrationStatus(0, 500);
    EXPECT_EQ(QString::fromStdString(g_accounts[0].status_text), QString::fromUtf8("错误:500 ,等待重试..再"));
}

// Without a stack (it could not be created) the account functions refuse
// quietly instead of calling into it.
TEST(AccountsWithoutStack, AreRefusedAndNothingIsRegistered) {
    TelephonyHost host;
    ASSERT_FALSE(TelephonyRunning());
    AccountRecord account;
    account.reg_srv = "127.0.0.1:5060";
    account.reg_user = "801";
    account.is_enable = true;
    EXPECT_EQ(AddSipAccount(account), -1);
    g_accounts[0] = account;
    g_accounts[0].acc_id = 3;
    ReregisterAccounts();
    EXPECT_EQ(g_accounts[0].acc_id, 3);
}

} // namespace
