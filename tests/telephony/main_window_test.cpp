// The program's start as a whole: the main window built offscreen from the
// carried skin brings the stack up and registers the stored account through
// the cipher relay with SIPp.

#include "accounts.h"
#include "cipher_relay_process.h"
#include "main_window_fixture.h"
#include "sipp_process.h"
#include "stack.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using MainWindowStart = MainWindowTest;

TEST_F(MainWindowStart, StoredAccountRegistersThroughTheRelay) {
    SippProcess sipp;
    ASSERT_TRUE(sipp.start({SippScenario("registrar_challenge.xml"),
                            "801",
                            {"-set", "realm", "pbx.test", "-set", "password", "pw"}}));
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({sipp.address()}));
    StoreAccount(relay.address(), "801");

    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_TRUE(TelephonyRunning());

    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;
    EXPECT_EQ(g_accounts[0].status_text, "在线");
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    ASSERT_TRUE(sipp.waitForExit());
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.output().toStdString();
}

} // namespace
