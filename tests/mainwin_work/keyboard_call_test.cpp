// A call typed on the keyboard: Return places it through the stored default
// account (SIPp behind the cipher relay plays registrar and called party),
// the status and call lines follow it, Escape ends it.
#include "main_window_fixture.h"

#include "accounts.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "lines.h"
#include "sipp_process.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

TEST_F(MainWindowTest, ReturnDialsTheTypedNumberAndEscapeHangsUp) {
    SippProcess sipp;
    SippProcess::Options options{QZV_MAINWORK_SCENARIOS "/callee_until_bye.xml",
                                 "801",
                                 {"-set", "mport", QString::number(PickFreeUdpPort())}};
    options.calls = 2; // the registration and the call
    options.timeoutSeconds = 60;
    ASSERT_TRUE(sipp.start(options)) << sipp.output().toStdString();
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({sipp.address(), false}));
    StoreAccount(relay.address(), "801", true, true);

    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_TRUE(WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s));
    ASSERT_TRUE(WaitFor([this] { return Text("stat_ext") == QStringLiteral("{i reg_ok.png} 801"); }, 3s))
        << Text("stat_ext").toStdString();

    Type(QStringLiteral("1001"));
    EXPECT_EQ(Text("edit_dialnum"), "1001");
    Key(Qt::Key_Return);
    EXPECT_NE(g_callIds[0], -1);
    EXPECT_EQ(Text("stat_callout"), QString::fromUtf8("呼叫处理中.."));

    // Connected: the duration line counts from the first whole second on.
    ASSERT_TRUE(
        WaitFor([this] { return Text("stat_callout") == QString::fromUtf8("呼叫建立：00:00:01"); }, 15s))
        << Text("stat_callout").toStdString();
    EXPECT_TRUE(window_->GetPaintManager().IsTimerActive(kMeterTimerId));

    Key(Qt::Key_Escape);
    EXPECT_EQ(g_callIds[0], -1);
    EXPECT_EQ(Text("stat_callout"), "");
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_FALSE(window_->GetPaintManager().IsTimerActive(kDurationTimerId));
    EXPECT_FALSE(window_->GetPaintManager().IsTimerActive(kMeterTimerId));

    ASSERT_TRUE(sipp.waitForExit(20000)) << sipp.output().toStdString() << sipp.errors().toStdString();
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.output().toStdString() << sipp.errors().toStdString();

    std::string number;
    int type = -1;
    DbQuery("select * from history order by id desc limit 1", {}, [&](const DbRow& row) {
        row.ReadText("number", number);
        row.ReadInt("type", type);
    });
    EXPECT_EQ(number, "1001");
    EXPECT_EQ(type, 1);
    // The hang-up refilled the recent list with the new row.
    Control* list = Find("last_callhis_list");
    ASSERT_GE(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemAt(0)->GetText(), "1001");
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
