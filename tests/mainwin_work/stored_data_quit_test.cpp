// The real main window's start and confirmed quit over a user's database of
// an older layout, and its start beside named pipes at the program's file
// names.
#include "main_window_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "database_file.h"
#include "pipe_watch.h"
#include "stack.h"

#include <cctype>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kAccounts =
    "select reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default from account";

// An account table without is_default, as an older layout has it: the account
// reaches its slot at start and is still stored after the quit.
TEST_F(MainWindowTest, AccountOfAnOlderLayoutIsLoadedAndKeptByQuit) {
    const std::string db = home_.file("qmx3.dat");
    ASSERT_TRUE(DbExec("ALTER TABLE account DROP COLUMN is_default"));
    ASSERT_TRUE(DbExec("insert into account(reg_srv,reg_user,reg_pwd,reg_timeout,is_enable) "
                       "values('127.0.0.1:9', '801', 'pw', '300', 0)"));
    ASSERT_EQ(FileRows(db, "select reg_srv, reg_user, reg_pwd, reg_timeout, is_enable from account"),
              std::vector<std::string>{"127.0.0.1:9|801|pw|300|0"});

    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    EXPECT_EQ(g_accounts[0].reg_user, "801");
    EXPECT_EQ(g_accounts[0].reg_srv, "127.0.0.1:9");

    answers_.push_back(MsgResult::Yes);
    window_->Quit();

    ASSERT_EQ(boxes_.size(), 1u); // the question only
    EXPECT_EQ(boxes_[0].text, QString::fromUtf8("确认退出？"));
    EXPECT_EQ(FileRows(db, kAccounts), std::vector<std::string>{"127.0.0.1:9|801|pw|300|0|0"});
    EXPECT_EQ(FileRows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_FALSE(TelephonyRunning());
}

class NamedPipeStartTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

// A named pipe at the database, beside it where its journal would be, or at
// the ring tone: the start never opens it (that would wait for a writer for
// good), says so once, and the window comes up.
TEST_P(NamedPipeStartTest, WindowComesUp) {
    const std::string path = home_.file(GetParam());
    sqlite3_close(g_db);
    g_db = nullptr;
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A new database has the default SIP port: should it be taken, the
    // program asks whether to run on another one.
    answers_.push_back(MsgResult::Yes);

    PipeWatch watch(path, 20);
    PrepareUserFiles();
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    EXPECT_FALSE(watch.Stop()) << "the start waited on the pipe";
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());

    EXPECT_TRUE(window_->isVisible());
    EXPECT_NE(g_db, nullptr);
    int told = 0;
    for (const Box& box : boxes_)
        told += box.text.contains(QStringLiteral("a named pipe, not a file")) ? 1 : 0;
    EXPECT_EQ(told, 1);
    struct stat st {};
    EXPECT_TRUE(stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) << "the pipe is still there";
}

INSTANTIATE_TEST_SUITE_P(Names, NamedPipeStartTest,
                         ::testing::Values("qmx3.dat", "qmx3.dat-journal", "qmx1.dat"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name;
                             for (const char c : std::string(p.param))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
