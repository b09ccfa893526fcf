// Stored accounts register through the cipher relay with SIPp as registrar.

#include "cipher_relay_process.h"
#include "sip_accounts.h"
#include "sipp_process.h"
#include "telephony_start.h"

#include "database.h"
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <chrono>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

using namespace std::chrono_literals;

namespace {

class Registration : public TelephonyStart {
protected:
    // SIPp with the scenario, the relay in front of it, and one enabled
    // default account whose server is the relay.
    void StartWithRegistrar(const SippProcess::Options& sippOptions, const std::string& password,
                            bool plainReplies = false) {
        ASSERT_TRUE(sipp_.start(sippOptions)) << sipp_.output().toStdString();
        ASSERT_TRUE(relay_.start({sipp_.address(), plainReplies}));
        StoreAccountRow(relay_.address(), "801", password, "300", true, true);
        Start(PickFreeUdpPort());
    }

    bool WaitForStatus(const char* text) {
        return WaitFor([text] { return g_accounts[0].status_text == text; }, 20s);
    }

    SippProcess sipp_;
    CipherRelayProcess relay_;
};

SippProcess::Options Challenge(const char* password) {
    return {SippScenario("registrar_challenge.xml"),
            "801",
            {"-set", "realm", "pbx.test", "-set", "password", password}};
}

// A registrar answering every REGISTER with the code.
SippProcess::Options Reply(int code, int calls = 1) {
    SippProcess::Options options{SippScenario("registrar_reply_" + std::to_string(code) + ".xml"), "801", {}};
    options.calls = calls;
    return options;
}

TEST_F(Registration, ChallengedAccountGoesOnlineAndEverySentDatagramIsCiphered) {
    ASSERT_NO_FATAL_FAILURE(StartWithRegistrar(Challenge("s3cret"), "s3cret"));
    // Keep-alives every second, so that one is seen soon after registering.
    g_accountConfig.ka_interval = 1;

    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;
    EXPECT_EQ(g_accounts[0].status_text, "在线");
    EXPECT_EQ(g_defaultAccount, 0);
    // SIPp checked the digest and the User-Agent.
    ASSERT_TRUE(sipp_.waitForExit());
    EXPECT_EQ(sipp_.exitCode(), 0) << sipp_.output().toStdString() << sipp_.errors().toStdString();

    ASSERT_TRUE(WaitFor([this] { return relay_.logLines().filter(QStringLiteral("plain")).size() > 0; }, 10s))
        << relay_.logLines().join('\n').toStdString();
    const QStringList lines = relay_.logLines();
    const QRegularExpression ciphered(QStringLiteral("^marked index=0 len=\\d+ sip=yes$"));
    const QRegularExpression keepAlive(QStringLiteral("^plain len=2 sip=no$"));
    int marked = 0;
    for (const QString& line : lines) {
        if (ciphered.match(line).hasMatch())
            ++marked;
        else
            EXPECT_TRUE(keepAlive.match(line).hasMatch()) << line.toStdString();
    }
    // The REGISTER and its repeat with credentials.
    EXPECT_GE(marked, 2);
}

// The data folder in its own mount namespace, mounted read-only over itself
// for as long as this lives.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& dir) : dir_(dir) {
        mounted_ = unshare(CLONE_NEWNS) == 0 &&
                   mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ &&
            mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount2(dir.c_str(), MNT_DETACH);
            mounted_ = false;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

QMap<QString, QByteArray> FolderBytes(const std::string& dir) {
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(QString::fromStdString(dir)).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files[info.fileName()] = file.readAll();
    }
    return files;
}

// A start on a data folder that cannot be written (here a read-only mount, so
// that root is stopped too): the user is told once, the stored account
// registers, and nothing in the folder is written or changed.
TEST_F(Registration, StoredAccountRegistersFromAFolderThatCannotBeWritten) {
    ASSERT_TRUE(sipp_.start(Challenge("s3cret"))) << sipp_.output().toStdString();
    ASSERT_TRUE(relay_.start({sipp_.address(), false}));
    StoreAccountRow(relay_.address(), "801", "s3cret", "300", true, true);
    StoreSetting("local_sip_port", std::to_string(PickFreeUdpPort()));
    StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
    StoreSetting("log_level", "5");
    sqlite3_close(g_db);
    g_db = nullptr;
    const std::string dir = home_.appDataDir();
    const ReadOnlyFolder readOnly(dir);
    if (!readOnly.ok())
        GTEST_SKIP() << "the folder cannot be mounted read-only here (needs root)";
    const QMap<QString, QByteArray> before = FolderBytes(dir);

    PrepareProgramStart();
    LoadSettings();
    ASSERT_TRUE(InitTelephony());

    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;
    EXPECT_FALSE(SaveSettingsAndAccounts());
    ShutdownTelephony();
    ASSERT_EQ(host_.boxes().size(), 1u);
    EXPECT_EQ(host_.boxes()[0].text.toStdString(),
              "The folder " + dir +
                  " cannot be written: Read-only file system.\n\nThe program runs, but it stores nothing: "
                  "settings, accounts, calls and contacts of this session will not be kept.");
    // No file changed, and none added: not even the stack's log.
    EXPECT_TRUE(FolderBytes(dir) == before);
}

TEST_F(Registration, PlainAnswerIsUnderstood) {
    ASSERT_NO_FATAL_FAILURE(StartWithRegistrar(Reply(200), "pw", /*plainReplies=*/true));
    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;
    EXPECT_EQ(g_accounts[0].status_text, "在线");
}

struct AnswerCase {
    const char* name;
    SippProcess::Options (*registrar)();
    const char* text;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationAnswer : public Registration, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RegistrationAnswer, ShowsItsStatusText) {
    ASSERT_NO_FATAL_FAILURE(StartWithRegistrar(GetParam().registrar(), "s3cret"));
    ASSERT_TRUE(WaitForStatus(GetParam().text)) << g_accounts[0].status_text;
    EXPECT_FALSE(g_accounts[0].online);
    EXPECT_NE(g_accounts[0].acc_id, -1);
}

INSTANTIATE_TEST_SUITE_P(Codes, RegistrationAnswer,
                         ::testing::Values(
                             // Challenged, then refused: the credentials are wrong.
                             AnswerCase{"Challenge_then_403", [] { return Challenge("other"); }, "密码错误"},
                             AnswerCase{"Reply_404", [] { return Reply(404); }, "账号错误"},
                             AnswerCase{"Reply_503", [] { return Reply(503); }, "超时等待重试.."},
                             AnswerCase{"Reply_480", [] { return Reply(480); }, "错误:480 ,等待重试.."}),
                         [](const ::testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(Registration, OfflineAccountIsAddedAgainOnTheReregistrationTick) {
    // Two REGISTER dialogs: the first one, and the one after re-adding.
    ASSERT_NO_FATAL_FAILURE(StartWithRegistrar(Reply(503, 2), "pw"));
    ASSERT_TRUE(WaitForStatus("超时等待重试.."));
    ReregisterAccounts();
    ASSERT_TRUE(sipp_.waitForExit());
    EXPECT_EQ(sipp_.exitCode(), 0) << sipp_.output().toStdString();
    EXPECT_NE(g_accounts[0].acc_id, -1);
}

} // namespace
