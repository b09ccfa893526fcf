// The program's start as a whole: the main window built offscreen from the
// carried skin brings the stack up and registers the stored account through
// the cipher relay with SIPp.

#include "accounts.h"
#include "carried_files.h"
#include "cipher_relay_process.h"
#include "main_dlg.h"
#include "message_box.h"
#include "paths.h"
#include "sipp_process.h"
#include "skin_archive.h"
#include "stack.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Writes into the per-user database before the program opens it.
void Store(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(MainWindowStart, StoredAccountRegistersThroughTheRelay) {
    TempDataHome home;
    ASSERT_TRUE(home.ok());
    int boxes = 0;
    SetMessageBoxHook([&boxes](const QString&, const QString&, MsgButtons, MsgIcon) {
        ++boxes;
        return MsgResult::Ok;
    });

    SippProcess sipp;
    ASSERT_TRUE(sipp.start({SippScenario("registrar_challenge.xml"),
                            "801",
                            {"-set", "realm", "pbx.test", "-set", "password", "s3cret"}}));
    CipherRelayProcess relay;
    ASSERT_TRUE(relay.start({sipp.address()}));

    PrepareUserFiles();
    const std::string db = home.file("qmx3.dat");
    ASSERT_NO_FATAL_FAILURE(Store(db, "update system set local_sip_port = '" +
                                          std::to_string(PickFreeUdpPort()) + "', local_rtp_port_start = '" +
                                          std::to_string(PickFreeUdpPort()) + "'"));
    ASSERT_NO_FATAL_FAILURE(
        Store(db, "insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, "
                  "is_default) values ('" +
                      relay.address() + "', '801', 's3cret', '300', 1, 1)"));

    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));
    UseNullSoundDevice(true);
    auto* window = new CMainDlgWnd();
    ASSERT_TRUE(window->Create(QStringLiteral("KORVEL QZV T47"), 280, 430));
    window->show();
    ASSERT_TRUE(TelephonyRunning());

    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;
    EXPECT_EQ(g_accounts[0].status_text, "在线");
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_EQ(boxes, 0);
    ASSERT_TRUE(sipp.waitForExit());
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.output().toStdString();

    ShutdownTelephony();
    SetMessageBoxHook(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Windows are built offscreen, also when the tests are only listed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
