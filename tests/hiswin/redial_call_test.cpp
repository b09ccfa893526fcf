// Outside-line redial through a registered default account: the call goes to
// the PBX (SIPp behind the cipher relay) addressed to "*9" and the number, and
// is logged as a new outgoing call.
#include "history_fixture.h"

#include "accounts.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "lines.h"
#include "sipp_process.h"
#include "wait_for.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

class RedialCallTest : public HistoryWindowTest {};

TEST_F(RedialCallTest, OutsideLineRedialPlacesTheCallToStar9AndTheNumber) {
    SippProcess sipp;
    SippProcess::Options options{QZV_HISWIN_SCENARIOS "/redial_outside_busy.xml", "801", {}};
    options.calls = 2; // the registration and the call
    ASSERT_TRUE(sipp.start(options)) << sipp.output().toStdString();
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({sipp.address(), false}));
    StoreAccount(relay.address(), "801");
    AddCall(2, 0, "0", "1001");

    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    ASSERT_TRUE(WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s));
    QPointer<CDlgHisWnd> w = OpenHistory();
    ASSERT_TRUE(w);
    ClickInRow(Row(w, 0), "btn_extdial");
    EXPECT_EQ(Find("edit_dialnum")->GetText().toStdString(), "*91001");
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }, 2s));

    // The busy answer ends the call and leaves the line idle.
    ASSERT_TRUE(WaitFor([] { return g_callIds[g_currentLine] == -1; }, 15s));
    ASSERT_TRUE(sipp.waitForExit(20000));
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.output().toStdString() << sipp.errors().toStdString();

    std::string number;
    int type = 0;
    DbQuery("select * from history order by id desc limit 1", {}, [&](const DbRow& row) {
        row.ReadText("number", number);
        row.ReadInt("type", type);
    });
    EXPECT_EQ(number, "*91001");
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
