// The real program ended by SIGTERM, SIGHUP and SIGINT: it ends as a
// confirmed quit does, without the question. The account is unregistered,
// the settings are saved, and the database is left whole in the
// rollback-journal mode, with no -wal or -shm beside it.
#include "carried_files.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "database_file.h"
#include "sipp_process.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"
#include "x_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The folder the program saves as its recording folder when none is stored.
std::string ProgramFolder() {
    return QFileInfo(QStringLiteral(QZV_PROGRAM)).canonicalPath().toStdString() + "/";
}

class EndSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        // The program gets the signals' default handling from here, not one
        // that ignores them (a test run in the background ignores SIGINT).
        for (const int sig : {SIGTERM, SIGHUP, SIGINT})
            signal(sig, SIG_DFL);
        PrepareUserFiles();
        OpenDatabase();
        ASSERT_NE(g_db, nullptr);
        // Only the quit's save writes these back: the recording folder as the
        // program's folder, the speaker level as its default.
        ASSERT_TRUE(DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?, log_level = 4, "
                           "rcd_path = '', snd_tx_level = 0",
                           {std::to_string(PickFreeUdpPort()), std::to_string(PickFreeUdpPort())}));
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        if (g_db) {
            sqlite3_close(g_db);
            g_db = nullptr;
        }
    }

    // A registrar behind the cipher relay that logs what it receives, with
    // the account stored for it.
    void StartRegistrar() {
        ASSERT_TRUE(messagesDir_.isValid());
        SippProcess::Options options{SippScenario("registrar_reply_200_always.xml"),
                                     "801",
                                     {"-trace_msg", "-message_file", messages()}};
        options.timeoutSeconds = 120;
        ASSERT_TRUE(registrar_.start(options)) << registrar_.output().toStdString();
        ASSERT_TRUE(relay_.start({registrar_.address(), false}));
        ASSERT_TRUE(
            DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
                   "values (?, '801', 'pw', '300', 1, 1)",
                   {relay_.address()}));
    }

    QString messages() const { return messagesDir_.filePath(QStringLiteral("registrar.log")); }

    static QProcessEnvironment Offscreen() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // The program (or a command that runs it) on the database as stored. The
    // test's own connection is closed first: the program's end is then the
    // file's last.
    void StartProgram(QProcessEnvironment env, const QString& command = QStringLiteral(QZV_PROGRAM),
                      const QStringList& args = {}) {
        sqlite3_close(g_db);
        g_db = nullptr;
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home_.root()));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(command, args);
        ASSERT_TRUE(program_.waitForStarted(5000));
    }

    QByteArray StackLog() const {
        QFile log(QString::fromStdString(home_.file("qmx_log.dat")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // The stack's log reaches its file in blocks: the REGISTER seen at the
    // relay, and a moment for the registrar's answer, stand for it here.
    void WaitForRegistration() {
        ASSERT_TRUE(WaitFor([this] { return !relay_.logLines().isEmpty(); }, 20s)) << Output();
        PumpEventsFor(1s);
        // The run writes through the log beside the file.
        ASSERT_TRUE(Exists(home_.file("qmx3.dat-wal")));
    }

    // Sends the signal; the time the program took to end, -1 when it did
    // not end within 15 s.
    qint64 Signal(int sig) {
        QElapsedTimer ending;
        ending.start();
        kill(static_cast<pid_t>(program_.processId()), sig);
        if (!WaitFor([this] { return program_.state() == QProcess::NotRunning; }, 15s))
            return -1;
        return ending.elapsed();
    }

    std::string Output() {
        return (QString::fromLocal8Bit(program_.readAll()) + QStringLiteral("\n--- qmx_log.dat ---\n") +
                QString::fromLocal8Bit(StackLog().right(20000)))
            .toStdString();
    }

    // The file whole on its own, in the rollback-journal mode.
    void ExpectFileWhole() {
        const std::string db = home_.file("qmx3.dat");
        EXPECT_FALSE(Exists(db + "-wal"));
        EXPECT_FALSE(Exists(db + "-shm"));
        EXPECT_EQ(FileValue(db, "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(FileValue(db, "PRAGMA integrity_check"), "ok");
    }

    // The settings as the quit's save writes them, or as the test stored them.
    void ExpectSettingsSaved(bool saved) {
        const std::string db = home_.file("qmx3.dat");
        EXPECT_EQ(FileValue(db, "select rcd_path from system"), saved ? ProgramFolder() : "");
        EXPECT_EQ(FileValue(db, "select snd_tx_level from system"), saved ? "30" : "0");
    }

    // The program ended by itself with code 0, as a confirmed quit ends it.
    void ExpectEndedAsOnQuit() {
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << Output();
        EXPECT_EQ(program_.exitCode(), 0);
        ExpectFileWhole();
        ExpectSettingsSaved(true);
    }

    static void StartXServer(XServer& x) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            << "Debian package xvfb";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "Debian package xdotool";
        ASSERT_TRUE(x.start());
    }

    // What the registrar received, once it has ended.
    QByteArray RegistrarMessages() {
        registrar_.stop();
        QFile file(messages());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempDataHome home_;
    QTemporaryDir messagesDir_;
    SippProcess registrar_;
    CipherRelayProcess relay_;
    QProcess program_;
};

struct EndSignal {
    const char* name;
    int number;
};

class EachEndSignalTest : public EndSignalTest, public ::testing::WithParamInterface<EndSignal> {};

// An account registered at a registrar that answers: the signal unregisters
// it, saves the settings, leaves the file whole and ends the program at once.
TEST_P(EachEndSignalTest, RegisteredRunEndsAsOnQuit) {
    ASSERT_NO_FATAL_FAILURE(StartRegistrar());
    ASSERT_NO_FATAL_FAILURE(StartProgram(Offscreen()));
    ASSERT_NO_FATAL_FAILURE(WaitForRegistration());

    const qint64 endMs = Signal(GetParam().number);
    ASSERT_GE(endMs, 0) << "the program did not end\n" << Output();
    // The stack waits a second for the unregistration's answer.
    EXPECT_LT(endMs, 5000);
    ExpectEndedAsOnQuit();
    const QByteArray log = StackLog();
    EXPECT_TRUE(log.contains("registration success") && log.contains("unregistration success")) << Output();
    EXPECT_TRUE(RegistrarMessages().contains("Expires: 0")) << "no REGISTER with Expires: 0";
}

INSTANTIATE_TEST_SUITE_P(Signals, EachEndSignalTest,
                         ::testing::Values(EndSignal{"SIGTERM", SIGTERM}, EndSignal{"SIGHUP", SIGHUP},
                                           EndSignal{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignal>& p) { return p.param.name; });

// A PBX that no longer answers: the unregistration is sent and waited for as
// long as the stack waits at a quit; further signals meanwhile change nothing.
TEST_F(EndSignalTest, SignalsWhileTheUnregistrationGoesUnansweredEndTheRunOnce) {
    ASSERT_NO_FATAL_FAILURE(StartRegistrar());
    ASSERT_NO_FATAL_FAILURE(StartProgram(Offscreen()));
    ASSERT_NO_FATAL_FAILURE(WaitForRegistration());
    // The relay stays: what the program sends is taken and never answered.
    registrar_.stop();
    const qsizetype sentBefore = relay_.logLines().size();

    QElapsedTimer ending;
    ending.start();
    kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    PumpEventsFor(500ms);
    ASSERT_EQ(program_.state(), QProcess::Running) << "the program did not wait for the registrar";
    kill(static_cast<pid_t>(program_.processId()), SIGINT);
    kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    ASSERT_TRUE(WaitFor([this] { return program_.state() == QProcess::NotRunning; }, 15s)) << Output();
    const qint64 endMs = ending.elapsed();
    // pjsua waits up to 4 s for the unregistration's answer.
    EXPECT_LT(endMs, 8000);
    ExpectEndedAsOnQuit();
    EXPECT_GT(relay_.logLines().size(), sentBefore) << "no unregistration sent";
    std::printf("ended %lld ms after the signal with the registrar silent\n", static_cast<long long>(endMs));
}

// Nohup and a background job start the program with SIGHUP or SIGINT
// ignored: it keeps them ignored, and SIGTERM still ends it as on quit.
TEST_F(EndSignalTest, SignalIgnoredFromTheStartStaysIgnored) {
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(Offscreen(), QStringLiteral("sh"), {"-c", "trap '' HUP INT; exec \"$0\"", QZV_PROGRAM}));
    ASSERT_TRUE(WaitFor([this] { return Exists(home_.file("qmx3.dat-wal")); }, 20s)) << Output();
    PumpEventsFor(1s);

    kill(static_cast<pid_t>(program_.processId()), SIGHUP);
    kill(static_cast<pid_t>(program_.processId()), SIGINT);
    // An end takes a second: the stack waits that long for its last answers.
    PumpEventsFor(3s);
    ASSERT_EQ(program_.state(), QProcess::Running) << Output();
    ASSERT_GE(Signal(SIGTERM), 0) << "the program did not end\n" << Output();
    ExpectEndedAsOnQuit();
}

// Started at the head of a pipeline whose reader has gone (`qzvphone | head`,
// a pipeline ended by a Ctrl-C): what it writes does not end it, and the
// signal still ends it as on quit.
TEST_F(EndSignalTest, OutputIntoAClosedPipeDoesNotCutTheEndShort) {
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(Offscreen(), QStringLiteral("bash"), {"-c", "exec \"$0\" > >(true) 2>&1", QZV_PROGRAM}));
    ASSERT_TRUE(WaitFor([this] { return Exists(home_.file("qmx3.dat-wal")); }, 20s)) << Output();
    PumpEventsFor(1s);
    ASSERT_GE(Signal(SIGINT), 0) << "the program did not end\n" << Output();
    ExpectEndedAsOnQuit();
}

// The real program on an X server of its own, with a window open that runs
// an event loop of its own.
class EndSignalOnDisplayTest : public EndSignalTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartXServer(x_));
        ASSERT_NO_FATAL_FAILURE(EndSignalTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartProgram(x_.environment()));
        mainWindow_ = x_.xdotool({"search", "--sync", "--name", "KORVEL QZV T47"}).section(u'\n', 0, 0);
        ASSERT_FALSE(mainWindow_.isEmpty()) << Output();
        // The start-up timer has run.
        PumpEventsFor(1500ms);
    }

    // The program's shown windows other than the main window.
    QStringList OtherWindows() const {
        QStringList shown = x_.xdotool({"search", "--onlyvisible", "--class", "qzvphone"}).split(u'\n');
        shown.removeAll(mainWindow_);
        shown.removeAll(QString());
        return shown;
    }

    // Right-click in the main window: the main menu, a popup of its own loop.
    QString OpenMainMenu() {
        x_.xdotool({"mousemove", "--window", mainWindow_, "140", "60", "click", "3"});
        WaitFor([this] { return OtherWindows().size() == 1; }, 10s);
        return OtherWindows().value(0);
    }

    // Waits for a window other than the main window and the one given.
    QString NextWindow(const QString& previous) {
        WaitFor(
            [this, &previous] {
                const QStringList shown = OtherWindows();
                return shown.size() == 1 && shown[0] != previous;
            },
            10s);
        const QStringList shown = OtherWindows();
        return shown.size() == 1 && shown[0] != previous ? shown[0] : QString();
    }

    XServer x_;
    QString mainWindow_;
};

class EndSignalOverWindowTest : public EndSignalOnDisplayTest, public ::testing::WithParamInterface<bool> {};

// The main menu, or the quit question chosen from it, is open: the signal
// closes it (the question as answered No) and ends the run as on quit.
TEST_P(EndSignalOverWindowTest, SignalClosesTheWindowAndEndsAsOnQuit) {
    const QString menu = OpenMainMenu();
    ASSERT_FALSE(menu.isEmpty()) << Output();
    if (GetParam()) {
        // The menu's last entry is quit.
        x_.xdotool({"key", "Up", "Return"});
        ASSERT_FALSE(NextWindow(menu).isEmpty()) << "no question\n" << Output();
    }
    const qint64 endMs = Signal(SIGTERM);
    ASSERT_GE(endMs, 0) << "the program did not end\n" << Output();
    EXPECT_LT(endMs, 5000);
    ExpectEndedAsOnQuit();
}

INSTANTIATE_TEST_SUITE_P(Windows, EndSignalOverWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "QuitQuestion" : "MainMenu";
                         });

// A signal at the start's question whether to run on another SIP port,
// before the main loop runs: the question closes as answered No, which ends
// the start (code 1) without saving, the file whole all the same.
TEST_F(EndSignalTest, SignalAtThePortQuestionEndsTheStartWithTheFileWhole) {
    XServer x;
    ASSERT_NO_FATAL_FAILURE(StartXServer(x));
    std::unique_ptr<HeldUdpPorts> taken;
    do
        taken = std::make_unique<HeldUdpPorts>(1);
    while (taken->first() != 0 && !UdpPortFree(taken->first() + 1));
    ASSERT_NE(taken->first(), 0);
    ASSERT_TRUE(DbExec("update system set local_sip_port = ?", {std::to_string(taken->first())}));
    ASSERT_NO_FATAL_FAILURE(StartProgram(x.environment()));
    // The question is the program's one window.
    ASSERT_TRUE(WaitFor(
        [&x] {
            return !x.xdotool({"search", "--onlyvisible", "--class", "qzvphone"}).isEmpty();
        },
        20s))
        << Output();
    ASSERT_TRUE(Exists(home_.file("qmx3.dat-wal")));

    ASSERT_GE(Signal(SIGTERM), 0) << "the program did not end\n" << Output();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << Output();
    EXPECT_EQ(program_.exitCode(), 1);
    ExpectFileWhole();
    ExpectSettingsSaved(false);
}

// The skin archive gone bad during the run: the configuration window cannot
// be built, and after "Missing skin data.." the program ends without saving,
// its file whole all the same.
TEST_F(EndSignalOnDisplayTest, MissingSkinEndsWithTheFileWhole) {
    QFile skin(QString::fromStdString(home_.file("qmx2.dat")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly | QIODevice::Truncate));
    skin.write("not a skin archive");
    skin.close();
    const QString menu = OpenMainMenu();
    ASSERT_FALSE(menu.isEmpty()) << Output();
    // The menu's first entry opens the configuration window.
    x_.xdotool({"key", "Down", "Return"});
    const QString box = NextWindow(menu);
    ASSERT_FALSE(box.isEmpty()) << "no message\n" << Output();
    x_.xdotool({"windowfocus", "--sync", box});
    x_.xdotool({"key", "Return"});
    ASSERT_TRUE(WaitFor([this] { return program_.state() == QProcess::NotRunning; }, 15s)) << Output();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << Output();
    EXPECT_EQ(program_.exitCode(), 0);
    ExpectFileWhole();
    ExpectSettingsSaved(false);
}

} // namespace
