#include "app_test_env.h"

#include "carried_data.h"
#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "settings.h"
#include "settings_store.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Carried(const char* name) {
    const QByteArray bytes = CarriedData(name);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class UserFilesTest : public AppTest {};

TEST_F(UserFilesTest, FirstStartWritesAllThreeFilesIntoTheDataFolder) {
    PrepareUserFiles();

    EXPECT_EQ(g_appDataDir, tempDir_ + "/data/qzvphone");
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exePath = exe;
    EXPECT_EQ(g_programDir, exePath.substr(0, exePath.rfind('/') + 1));

    for (const char* name : {"qmx1.dat", "qmx2.dat", "qmx3.dat"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(Carried(name).empty());
        EXPECT_EQ(ReadFile(g_appDataDir + "/" + name), Carried(name));
    }
    EXPECT_TRUE(boxes_.empty());

    // The database holds passwords: only its owner may read it.
    struct stat st {};
    ASSERT_EQ(stat((g_appDataDir + "/qmx3.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The fresh database carries the template's settings row and no accounts.
    OpenDatabase();
    LoadSettings();
    EXPECT_EQ(g_settings.local_sip_port, 8060);
    EXPECT_TRUE(g_settings.rtp_red);
    EXPECT_EQ(DbQuery("select * from account", {}, nullptr), 0);
}

TEST_F(UserFilesTest, SecondStartKeepsRingToneAndDatabaseButRestoresSkin) {
    PrepareUserFiles();
    const std::string dir = g_appDataDir;
    // The user's own database, an empty ring tone and an edited skin.
    WriteFile(dir + "/qmx3.dat", "user data");
    WriteFile(dir + "/qmx1.dat", "");
    WriteFile(dir + "/qmx2.dat", "edited skin");

    PrepareUserFiles();

    EXPECT_EQ(ReadFile(dir + "/qmx3.dat"), "user data");
    EXPECT_EQ(ReadFile(dir + "/qmx1.dat"), "");
    EXPECT_EQ(ReadFile(dir + "/qmx2.dat"), Carried("qmx2.dat"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(UserFilesTest, MissingFileIsWrittenAgainOnTheNextStart) {
    PrepareUserFiles();
    ASSERT_EQ(unlink((g_appDataDir + "/qmx1.dat").c_str()), 0);
    PrepareUserFiles();
    EXPECT_EQ(ReadFile(g_appDataDir + "/qmx1.dat"), Carried("qmx1.dat"));
}

// The data folder lies below a regular file, so nothing can be created there,
// not even by root. The user is told once; without a skin archive no window
// can be built, so the message promises no run. What opens the database
// afterwards runs on defaults.
TEST_F(UserFilesTest, UnwritableFolderIsToldOnceAndRunsOnDefaults) {
    WriteFile(tempDir_ + "/plain", "x");
    setenv("XDG_DATA_HOME", (tempDir_ + "/plain/data").c_str(), 1);

    PrepareUserFiles();

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.toStdString(),
              "The folder " + tempDir_ + "/plain/data/qzvphone cannot be written: Not a directory.");
    EXPECT_EQ(boxes_[0].caption, "ERROR");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);

    // Start-up goes on: the database cannot be opened, the settings take
    // their defaults and nothing is stored; nothing more is shown.
    OpenDatabase();
    EXPECT_EQ(g_db, nullptr);

    LoadSettings();
    EXPECT_EQ(g_settings.local_sip_port, 8060);
    EXPECT_EQ(g_settings.snd_tx_level, 30);
    EXPECT_FALSE(g_settings.rtp_red);
    SaveSettingsAndAccounts();
    EXPECT_EQ(DbInsert("insert into history(number) values(?)", {std::string("100")}), -1);
    EXPECT_EQ(DbQuery("select * from history", {}, nullptr), 0);
    EXPECT_FALSE(DbExec("delete from history"));
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(UserFilesTest, DataFolderFollowsXdgDataHomeOrHome) {
    struct Case {
        const char* xdg; // null: unset
        std::string expected;
    };
    const std::string home = tempDir_ + "/home";
    const Case cases[] = {
        {nullptr, home + "/.local/share/qzvphone"},
        {"", home + "/.local/share/qzvphone"},
        {"relative/dir", home + "/.local/share/qzvphone"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        FindProgramFolders();
        EXPECT_EQ(g_appDataDir, c.expected);
        EXPECT_TRUE(Exists(c.expected));
    }
}

} // namespace
