// The real program killed (SIGKILL) right after a flood of callers: every
// caller it booked is in its history when it starts again.
#include "carried_files.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "invite_flood.h"
#include "sipp_process.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QProcess>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

int HistoryRows() {
    int count = -1;
    DbQuery("select count(*) as n from history", {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

TEST(KilledAfterFlood, EveryBookedCallerIsStillThere) {
    constexpr int kCallers = 2000; // 1000 a second for 2 s
    TempDataHome home;
    ASSERT_TRUE(home.ok());
    PrepareUserFiles();
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    // The account the callers call, registered with a registrar that
    // answers every REGISTER.
    SippProcess registrar;
    ASSERT_TRUE(registrar.start({SippScenario("registrar_reply_200_always.xml"), "801", {}, 1, 120}));
    CipherRelayProcess registrarRelay;
    ASSERT_TRUE(registrarRelay.start({registrar.address(), false}));
    ASSERT_TRUE(DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
                       "values (?, '801', 'pw', '300', 1, 1)",
                       {registrarRelay.address()}));
    const uint16_t sipPort = PickFreeUdpPort();
    ASSERT_TRUE(DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?",
                       {std::to_string(sipPort), std::to_string(PickFreeUdpPort())}));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.root()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QZV_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // Callers at a rate above what the program answers, each cancelled as
    // soon as it rings; SIPp resends an INVITE until the program is up.
    InviteFlood callers;
    ASSERT_TRUE(callers.start({InviteFlood::Kind::kInviteAndCancel, sipPort, 1000, 2}));
    ASSERT_TRUE(callers.finish());

    // Each caller's row is written as it is answered: once no more come, the
    // program dies at once. (A loaded machine may make SIPp give up on a few
    // callers; the rows the program wrote are what must survive.)
    int booked = HistoryRows();
    for (int settled = 0; settled < 5;) {
        PumpEventsFor(100ms);
        const int now = HistoryRows();
        settled = now == booked ? settled + 1 : 0;
        booked = now;
    }
    ASSERT_GE(booked, kCallers / 2);
    program.kill();
    ASSERT_TRUE(program.waitForFinished(5000));

    // The program's own start on the file it left.
    sqlite3_close(g_db);
    g_db = nullptr;
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    EXPECT_EQ(HistoryRows(), booked);
    std::string check;
    DbQuery("PRAGMA integrity_check", {},
            [&check](const DbRow& row) { row.ReadText("integrity_check", check); });
    EXPECT_EQ(check, "ok");
    sqlite3_close(g_db);
    g_db = nullptr;
}

} // namespace
