// The real program started beside a symbolic link at one of its file names,
// on an X server of its own, its message boxes answered with the keyboard
// (xdotool): the file the link leads to stays as it was, one message is
// shown, and the program runs on the stored settings and accounts (the SIP
// port it binds, the REGISTER it sends). In a folder the user can write the
// link goes aside unchanged; in one the user cannot (the program runs as
// "nobody") it stays where it is, unused. Nothing at a name makes the start
// wait.
#include "carried_files.h"
#include "child_process.h"
#include "database.h"
#include "storage.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"
#include "x_server.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kNobody = 65534;
constexpr char kTarget[] = "someone's data\n";

enum class Odd { LinkToAFile, DanglingLink, NamedPipe };

struct Case {
    const char* test;
    const char* name;
    Odd odd;
    bool folderWritable;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.test;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string LinkTarget(const std::string& path) {
    char target[4096] = {};
    return readlink(path.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

bool IsRegular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A UDP socket on 127.0.0.1 standing in for the PBX: it only notes that a
// datagram (the account's REGISTER) came.
class Registrar {
public:
    Registrar() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port_ = ntohs(sa.sin_port);
    }
    ~Registrar() {
        if (fd_ >= 0)
            close(fd_);
    }
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    uint16_t port() const { return port_; }
    bool Received() {
        char buf[4096];
        while (recv(fd_, buf, sizeof buf, 0) > 0)
            received_ = true;
        return received_;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    bool received_ = false;
};

class FileLinksDesktopTest : public ::testing::TestWithParam<Case> {
protected:
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x_.display());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home_.root()));
        return env;
    }

    QString XDoTool(const QStringList& args) {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(QStringLiteral("xdotool"), args);
        tool.waitForFinished(15000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // The program's windows on the screen, by their titles. (A message box
    // with an empty caption is found by its class only.)
    std::map<QString, QString> Windows() {
        std::map<QString, QString> windows;
        const QStringList ids = XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--class"), QStringLiteral("qzvphone")})
                                    .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            windows[id] = XDoTool({QStringLiteral("getwindowname"), id});
        return windows;
    }

    void PressReturnIn(const QString& window) {
        XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                 QStringLiteral("Return")});
    }

    XServer x_;
    TempDataHome home_;
};

// The stored data of an earlier run: a free SIP port, an account registering
// at the test's registrar, a call in the history; the file left as a run
// leaves it.
void StoreUserData(uint16_t sipPort, uint16_t registrarPort) {
    PrepareUserFiles();
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    ASSERT_TRUE(DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?, log_level = 4",
                       {std::to_string(sipPort), std::to_string(PickFreeUdpPort())}));
    ASSERT_TRUE(DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
                       "values (?, '801', 'pw', '300', 1, 1)",
                       {"127.0.0.1:" + std::to_string(registrarPort)}));
    ASSERT_TRUE(DbExec("insert into history(type, number, time, length, answered) "
                       "values(1, '100', '2026-01-01 10:00:00', '5', 1)"));
    LeaveDatabaseWhole();
    sqlite3_close(g_db);
    g_db = nullptr;
}

TEST_P(FileLinksDesktopTest, NothingIsFollowedAndTheProgramRunsOnTheStoredData) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) << "Debian package xvfb";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "Debian package xdotool";
    const Case& c = GetParam();
    if (!c.folderWritable && geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    ASSERT_TRUE(home_.ok());
    ASSERT_TRUE(x_.start());
    Registrar registrar;
    ASSERT_NE(registrar.port(), 0);
    const uint16_t sipPort = PickFreeUdpPort();
    StoreUserData(sipPort, registrar.port());
    ResetStorage();

    const std::string dir = home_.appDataDir();
    const std::string at = dir + "/" + c.name;
    const std::string outside = home_.root() + "/outside";
    // At qmx3.dat the link leads to the user's own database, kept elsewhere.
    const bool database = std::strcmp(c.name, "qmx3.dat") == 0;
    if (database) {
        ASSERT_EQ(rename(at.c_str(), outside.c_str()), 0);
    } else {
        unlink(at.c_str());
        if (c.odd == Odd::LinkToAFile)
            std::ofstream(outside) << kTarget;
    }
    const std::string target = ReadAll(outside);
    if (c.odd == Odd::NamedPipe) {
        ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    } else {
        ASSERT_EQ(symlink(outside.c_str(), at.c_str()), 0);
    }
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        before.insert(entry.path().filename().string());

    QProcess program;
    program.setProcessEnvironment(Environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    if (!c.folderWritable) {
        // The user's own files in a folder the user cannot write.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        for (const std::string& name : before) {
            ASSERT_EQ(lchown((dir + "/" + name).c_str(), kNobody, kNobody), 0);
        }
        // What a link leads to could be written, or made, by that user.
        if (c.odd == Odd::LinkToAFile) {
            ASSERT_EQ(chown(outside.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chmod(home_.root().c_str(), 0777), 0);
        program.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(120);
        });
    }
    program.start(QStringLiteral(QZV_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // Each message is answered as it comes (a question about the SIP port
    // with its default, yes); the start ends with the main window up, the
    // stored port bound and the REGISTER sent, or with the program's own end.
    int errorBoxes = 0;
    std::set<QString> answered;
    const bool settled = WaitFor(
        [&] {
            bool mainWindow = false;
            for (const auto& [window, title] : Windows()) {
                if (title == QStringLiteral("KORVEL QZV T47")) {
                    mainWindow = true;
                    continue;
                }
                if (answered.insert(window).second && title == QStringLiteral("ERROR"))
                    ++errorBoxes;
                PressReturnIn(window);
            }
            // A new database has the template's port and no account.
            return program.state() == QProcess::NotRunning ||
                   (mainWindow && (database || (!UdpPortFree(sipPort) && registrar.Received())));
        },
        60s);
    const bool ended = program.state() == QProcess::NotRunning;
    StopChildProcess(program);
    const std::string output = QString::fromLocal8Bit(program.readAll()).toStdString();
    ASSERT_TRUE(settled) << output;

    // What the link leads to is as it was; a dangling one still leads nowhere.
    if (c.odd == Odd::LinkToAFile) {
        EXPECT_TRUE(ReadAll(outside) == target);
    } else {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside)))
            << "made through a link";
    }
    EXPECT_EQ(errorBoxes, std::string(c.name) == "qmx2.dat" && !c.folderWritable ? 2 : 1) << output;
    // A run without its skin archive has no window; every other run goes on.
    EXPECT_EQ(ended, std::string(c.name) == "qmx2.dat" && !c.folderWritable) << output;

    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        after.insert(entry.path().filename().string());
    if (!c.folderWritable) {
        EXPECT_EQ(after, before);
        if (c.odd != Odd::NamedPipe) {
            EXPECT_EQ(LinkTarget(at), outside);
        }
        EXPECT_NE(output.find("The folder " + dir + " cannot be written: Permission denied."),
                  std::string::npos)
            << output;
        return;
    }
    // The link itself, kept aside, and files of the program's own.
    std::vector<std::string> aside;
    for (const std::string& name : after)
        if (!before.contains(name) && name != "qmx3.dat-wal" && name != "qmx3.dat-shm" &&
            name != "qmx_log.dat")
            aside.push_back(dir + "/" + name);
    ASSERT_EQ(aside.size(), 1u) << output;
    EXPECT_EQ(LinkTarget(aside[0]), outside);
    const std::string told =
        database
            ? "The database file " + at +
                  " cannot be used: it is a symbolic link, not a file.\n\nIt has been kept unchanged as " +
                  aside[0] + ". The program goes on with a new database."
            : at +
                  " is a symbolic link, not a file: the program does not use it.\n\nIt has been kept "
                  "unchanged as " +
                  aside[0] + ".";
    EXPECT_NE(output.find(told), std::string::npos) << output;
    for (const char* own : {"qmx1.dat", "qmx2.dat", "qmx3.dat", "qmx_log.dat"})
        EXPECT_TRUE(IsRegular(dir + "/" + own)) << own;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir + "/qmx3.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "select (select count(*) from history where number = '100') || ' ' || "
                                 "(select local_sip_port from system)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
              database ? std::string("0 8060") : "1 " + std::to_string(sipPort));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileLinksDesktopTest,
    ::testing::Values(Case{"RingToneLink", "qmx1.dat", Odd::LinkToAFile, true},
                      Case{"SkinArchiveLink", "qmx2.dat", Odd::LinkToAFile, true},
                      Case{"DatabaseLink", "qmx3.dat", Odd::LinkToAFile, true},
                      Case{"JournalLink", "qmx3.dat-journal", Odd::LinkToAFile, true},
                      Case{"WalDanglingLink", "qmx3.dat-wal", Odd::DanglingLink, true},
                      Case{"SharedMemoryLink", "qmx3.dat-shm", Odd::LinkToAFile, true},
                      Case{"StackLogLink", "qmx_log.dat", Odd::LinkToAFile, true},
                      Case{"StackLogDanglingLink", "qmx_log.dat", Odd::DanglingLink, true},
                      Case{"RingToneLinkReadOnly", "qmx1.dat", Odd::LinkToAFile, false},
                      Case{"SkinArchiveLinkReadOnly", "qmx2.dat", Odd::LinkToAFile, false},
                      Case{"SkinArchivePipeReadOnly", "qmx2.dat", Odd::NamedPipe, false},
                      Case{"JournalLinkReadOnly", "qmx3.dat-journal", Odd::LinkToAFile, false},
                      Case{"WalDanglingLinkReadOnly", "qmx3.dat-wal", Odd::DanglingLink, false},
                      Case{"SharedMemoryLinkReadOnly", "qmx3.dat-shm", Odd::LinkToAFile, false},
                      Case{"StackLogLinkReadOnly", "qmx_log.dat", Odd::LinkToAFile, false}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.test); });

} // namespace
