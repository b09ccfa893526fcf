// The real program on an X server of its own (Xvfb), used as a person uses
// it: a number typed on the keyboard (xdotool) and Return place a call to
// SIPp behind the cipher relay, Escape ends it, and the call is in the
// history. Screenshots of the idle window and of the call go to the build
// folder.
#include "carried_files.h"
#include "child_process.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "sipp_process.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"
#include "x_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kScreenshots = QStringLiteral(QZV_SCREENSHOT_DIR);

class DesktopTest : public ::testing::Test {
protected:
    bool Screenshot(const QString& name) {
        QDir().mkpath(kScreenshots);
        QProcess grab;
        grab.setProcessEnvironment(x_.environment());
        grab.start(QStringLiteral(QZV_SCREEN_GRAB), {kScreenshots + QLatin1Char('/') + name});
        return grab.waitForFinished(15000) && grab.exitCode() == 0;
    }

    XServer x_;
};

struct HistoryRow {
    std::string number;
    int type = -1;
    std::string length;
};

std::vector<HistoryRow> History() {
    std::vector<HistoryRow> rows;
    DbQuery("select * from history order by id", {}, [&rows](const DbRow& r) {
        HistoryRow row;
        r.ReadText("number", row.number);
        r.ReadInt("type", row.type);
        r.ReadText("length", row.length);
        rows.push_back(row);
    });
    return rows;
}

TEST_F(DesktopTest, NumberTypedOnTheKeyboardIsCalledAndEscapeEndsTheCall) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) << "Debian package xvfb";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "Debian package xdotool";
    ASSERT_TRUE(x_.start());

    SippProcess sipp;
    SippProcess::Options options{QZV_MAINWORK_SCENARIOS "/callee_until_bye.xml",
                                 "801",
                                 {"-set", "mport", QString::number(PickFreeUdpPort())}};
    options.calls = 2; // the registration and the call
    options.timeoutSeconds = 90;
    ASSERT_TRUE(sipp.start(options)) << sipp.output().toStdString();
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({sipp.address(), false}));

    // The per-user folder as the program will find it: the carried files and
    // a database with the account and free ports.
    TempDataHome home;
    ASSERT_TRUE(home.ok());
    PrepareUserFiles();
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    ASSERT_TRUE(DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?, log_level = 4",
                       {std::to_string(PickFreeUdpPort()), std::to_string(PickFreeUdpPort())}));
    ASSERT_TRUE(DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
                       "values (?, '801', 'pw', '300', 1, 1)",
                       {relay.address()}));

    QProcess program;
    QProcessEnvironment env = x_.environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.root()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QZV_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // What the program printed and the end of its stack log, for failures.
    auto programOutput = [&program, &home] {
        QFile log(QString::fromStdString(home.file("qmx_log.dat")));
        QByteArray tail;
        if (log.open(QIODevice::ReadOnly))
            tail = log.readAll().right(20000);
        return (QString::fromLocal8Bit(program.readAll()) + QStringLiteral("\n--- qmx_log.dat ---\n") +
                QString::fromLocal8Bit(tail))
            .toStdString();
    };

    const QString window = x_.xdotool({"search", "--sync", "--name", "KORVEL QZV T47"}).section(u'\n', 0, 0);
    ASSERT_FALSE(window.isEmpty()) << programOutput();
    // Registered once the program's REGISTER has passed the relay and the
    // status line had a second to show it.
    ASSERT_TRUE(WaitFor([&relay] { return !relay.logLines().isEmpty(); }, 20s));
    PumpEventsFor(2500ms);
    EXPECT_TRUE(Screenshot(QStringLiteral("mainwork_idle.png")));

    x_.xdotool({"windowfocus", "--sync", window});
    x_.xdotool({"type", "--delay", "80", "1001"});
    x_.xdotool({"key", "Return"});
    ASSERT_TRUE(WaitFor([] { return !History().empty(); }, 10s)) << programOutput();
    EXPECT_EQ(History().back().number, "1001");

    // Ringing, then answered: the call line counts the seconds.
    PumpEventsFor(3000ms);
    EXPECT_TRUE(Screenshot(QStringLiteral("mainwork_call.png")));
    ASSERT_EQ(program.state(), QProcess::Running) << programOutput();

    x_.xdotool({"key", "Escape"});
    ASSERT_TRUE(sipp.waitForExit(20000)) << sipp.output().toStdString() << programOutput();
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.errors().toStdString();

    ASSERT_TRUE(WaitFor([] { return !History().empty() && History().back().length != "0"; }, 5s));
    const std::vector<HistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "1001");
    EXPECT_EQ(rows[0].type, 1);
    EXPECT_GE(std::stoi(rows[0].length), 2) << "talk time in seconds";
    PumpEventsFor(500ms);
    EXPECT_TRUE(Screenshot(QStringLiteral("mainwork_after_call.png")));
    EXPECT_EQ(program.state(), QProcess::Running) << programOutput();

    StopChildProcess(program);
}

} // namespace
