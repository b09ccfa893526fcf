// A confirmed quit while callers flood the program: telephony stops at once.
// No caller after the "yes" is taken or booked, the window hidden in the
// tray stays hidden, the account is unregistered and the program has ended
// within 3 s with its database whole.
#include "main_window_fixture.h"

#include "accounts.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "invite_flood.h"
#include "message_box.h"
#include "settings.h"
#include "sipp_process.h"
#include "stack.h"
#include "wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

using namespace std::chrono_literals;

namespace {

int HistoryRows() {
    int count = 0;
    DbQuery("select count(*) as n from history", {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

std::string IntegrityCheck() {
    std::string result;
    DbQuery("PRAGMA integrity_check", {},
            [&result](const DbRow& row) { row.ReadText("integrity_check", result); });
    return result;
}

TEST_F(MainWindowTest, QuitDuringAFloodOfCallersEndsAtOnce) {
    QTemporaryDir folder;
    const QString registrarLog = folder.filePath(QStringLiteral("registrar.log"));
    SippProcess registrar;
    SippProcess::Options registrarOptions{
        SippScenario("registrar_reply_200_always.xml"), "801", {"-trace_msg", "-message_file", registrarLog}};
    registrarOptions.timeoutSeconds = 120;
    ASSERT_TRUE(registrar.start(registrarOptions)) << registrar.output().toStdString();
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({registrar.address(), false}));
    StoreAccount(relay.address(), "801", true, true);

    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_TRUE(WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s));

    // Callers at a rate above what the program answers, through a relay
    // that speaks the cipher with the program: three take the lines and
    // ring, every further one is refused busy.
    InviteFlood callers;
    ASSERT_TRUE(callers.start(
        {InviteFlood::Kind::kRefusedBusy, static_cast<std::uint16_t>(g_settings.local_sip_port), 2000, 30}));
    // The flood is on: refused callers are being booked.
    const int rowsAtStart = HistoryRows();
    ASSERT_TRUE(WaitFor([rowsAtStart] { return HistoryRows() > rowsAtStart + 500; }, 30s))
        << "the flood did not reach the program: " << HistoryRows() - rowsAtStart << " rows";

    // The ringing callers showed the window; it goes back to the tray.
    window_->hide();
    // The rows as the question is answered "yes".
    int questions = 0;
    int rowsAtQuit = 0;
    SetMessageBoxHook([&](const QString&, const QString&, MsgButtons, MsgIcon) {
        ++questions;
        rowsAtQuit = HistoryRows();
        return MsgResult::Yes;
    });
    QElapsedTimer quitting;
    quitting.start();
    window_->Quit();
    const qint64 quitMs = quitting.elapsed();

    EXPECT_FALSE(TelephonyRunning());
    EXPECT_LT(quitMs, 3000) << "the quit took " << quitMs << " ms under the flood";
    // At most the caller the worker was already handling when "yes" came.
    EXPECT_LE(HistoryRows(), rowsAtQuit + 1);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(IntegrityCheck(), "ok");
    EXPECT_EQ(questions, 1); // the question only
    // The registrar was told that the account goes, and answered.
    registrar.stop();
    QFile messages(registrarLog);
    ASSERT_TRUE(messages.open(QIODevice::ReadOnly));
    EXPECT_TRUE(messages.readAll().contains("Expires: 0")) << "no REGISTER with Expires: 0";
}

} // namespace
