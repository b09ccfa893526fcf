// Which database files the program takes for its own, and what becomes of
// the others, their journals and the temporary files of cut-short writes.

#include "stored_data_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "pipe_watch.h"
#include "settings.h"
#include "storage.h"

#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The names in the folder beyond the program's three files.
std::vector<std::string> Others(const std::string& dir) {
    std::vector<std::string> others;
    for (const std::string& name : FolderEntries(dir))
        if (name != "qmx1.dat" && name != "qmx2.dat" && name != "qmx3.dat")
            others.push_back(name);
    return others;
}

bool Stamped(const std::string& name, const std::string& suffix = "") {
    return QString::fromStdString(name).contains(
        QRegularExpression("^qmx3\\.dat\\.\\d{8}-\\d{6}" + QRegularExpression::escape(suffix.c_str()) + "$"));
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---- another program's database ---------------------------------------------

struct ForeignCase {
    const char* name;
    const char* sql; // the other program's file
    const char* rowsSql;
    std::vector<std::string> rows;
    const char* reason; // what the message gives after "cannot be used: "
    bool throughLink;   // qmx3.dat is a link to the file elsewhere
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.name;
}

class ForeignDatabaseTest : public StoredDataTest, public ::testing::WithParamInterface<ForeignCase> {};

// The other program's file is never changed: it (or the link to it) is kept
// aside as a damaged file is, the user is told once, and the program runs on
// a new database of its own.
TEST_P(ForeignDatabaseTest, IsNeverChangedAndTheProgramRunsOnANewDatabase) {
    const ForeignCase& c = GetParam();
    const std::string file = c.throughLink ? tempDir_ + "/other.db" : db_;
    Sql(file, c.sql);
    if (c.throughLink) {
        ASSERT_EQ(symlink(file.c_str(), db_.c_str()), 0);
    }
    const std::string before = ReadFile(file);
    ASSERT_EQ(Rows(file, c.rowsSql), c.rows);

    StartAndQuit();

    const std::vector<std::string> others = Others(dir_);
    ASSERT_EQ(others.size(), 1u) << ::testing::PrintToString(others);
    EXPECT_TRUE(Stamped(others[0])) << others[0];
    const std::string aside = dir_ + "/" + others[0];
    if (c.throughLink) {
        ASSERT_TRUE(IsLink(aside));
        char target[4096] = {};
        ASSERT_GT(readlink(aside.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(target, file);
    }
    // The other program's file, where it now is.
    const std::string kept = c.throughLink ? file : aside;
    EXPECT_TRUE(ReadFile(kept) == before);
    EXPECT_EQ(Rows(kept, c.rowsSql), c.rows);
    EXPECT_FALSE(Exists(kept + "-journal"));
    EXPECT_EQ(ShownText(), "The database file " + db_ + " cannot be used: " + c.reason +
                               ".\n\nIt has been kept unchanged as " + aside +
                               ". The program goes on with a new database.\n--\n");

    EXPECT_FALSE(IsLink(db_));
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    EXPECT_TRUE(Rows(db_, kAccountColumns).empty());
    ExpectIntact(db_);

    // The next start finds its own database and says nothing.
    boxes_.clear();
    StartAndQuit();
    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_EQ(Others(dir_).size(), 1u);
    EXPECT_TRUE(ReadFile(kept) == before);
}

const char* const kForeignAccounts =
    "CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT, balance NUMERIC);"
    "insert into account values(1, 'alice', 10), (2, 'bob', 20);";

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignDatabaseTest,
    ::testing::Values(
        ForeignCase{"AccountTable",
                    kForeignAccounts,
                    "select * from account",
                    {"1|alice|10", "2|bob|20"},
                    "it is another program's database: its table \"account\" has a column \"id\" that "
                    "the program never made",
                    false},
        ForeignCase{"HistoryTable",
                    "CREATE TABLE history (id INTEGER PRIMARY KEY, url TEXT, visited TEXT);"
                    "insert into history values(1, 'https://a.example/', '2026-01-01');",
                    "select * from history",
                    {"1|https://a.example/|2026-01-01"},
                    "it is another program's database: its table \"history\" has a column \"url\" that "
                    "the program never made",
                    false},
        // A link is not followed, whatever it leads to.
        ForeignCase{"LinkToAnAccountTable",
                    kForeignAccounts,
                    "select * from account",
                    {"1|alice|10", "2|bob|20"},
                    "it is a symbolic link, not a file",
                    true},
        // A table that lacks one of the program's columns and has one the
        // program never made is neither an older layout nor the program's
        // with columns added.
        ForeignCase{"AccountLackingAColumnWithAnotherAdded",
                    "CREATE TABLE account (is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, reg_user TEXT, "
                    "reg_srv TEXT, balance NUMERIC);"
                    "insert into account values(1, 'pw', '60', '801', '10.0.0.1:5060', 10);",
                    "select reg_user, balance from account",
                    {"801|10"},
                    "it is another program's database: its table \"account\" has a column \"balance\" that "
                    "the program never made",
                    false},
        // Every table of the program, and one it never made.
        ForeignCase{"OwnTablesBesideAnother",
                    "CREATE TABLE account (is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, "
                    "reg_timeout TEXT, reg_user TEXT, reg_srv TEXT);"
                    "CREATE TABLE notes (text TEXT); insert into notes values('keep me');",
                    "select * from notes",
                    {"keep me"},
                    "it is another program's database: it has a table \"notes\" that the program never made",
                    false}),
    [](const ::testing::TestParamInfo<ForeignCase>& p) { return p.param.name; });

// ---- layouts the program wrote ----------------------------------------------

struct OwnCase {
    const char* name;
    std::string sql;                            // changes the user's file (which holds kNobodyRows)
    std::vector<std::string> history, contacts; // what the file holds, before and after
    // What else the file holds after the cycle (a column added by someone else).
    const char* keptSql = nullptr;
    std::vector<std::string> kept = {};
};

void PrintTo(const OwnCase& c, std::ostream* os) {
    *os << c.name;
}

class OwnLayoutTest : public StoredDataTest, public ::testing::WithParamInterface<OwnCase> {};

// Every layout the program wrote, down to older ones that lack tables, is its
// own: used without a word, every row kept, the missing tables added.
TEST_P(OwnLayoutTest, IsUsedAsItIs) {
    const OwnCase& c = GetParam();
    StoreUserDatabase();
    Sql(db_, c.sql);

    StartAndQuit([] {
        // What the session runs on: the user's own settings and accounts.
        EXPECT_EQ(g_settings.local_sip_port, 5070);
        EXPECT_EQ(g_settings.snd_rx_level, 40);
        EXPECT_EQ(g_settings.rcd_path, "/rec/");
        EXPECT_EQ(g_accounts[0].reg_user, "801");
        EXPECT_EQ(g_accounts[1].reg_srv, "10.0.0.2:5060");
    });

    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_TRUE(Others(dir_).empty()) << ::testing::PrintToString(Others(dir_));
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    EXPECT_EQ(Rows(db_, "select number from history"), c.history);
    EXPECT_EQ(Rows(db_, "select name, phone from addr"), c.contacts);
    EXPECT_EQ(Rows(db_, "select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                        "order by name"),
              (std::vector<std::string>{"account", "addr", "history", "system"}));
    if (c.keptSql) {
        EXPECT_EQ(Rows(db_, c.keptSql), c.kept);
    }
    ExpectIntact(db_);
}

// A column that a newer release or the user's own tool added to one of the
// program's tables, beside all of the program's own.
std::string ColumnAdded(const char* table, const char* column) {
    return std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + ";";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnLayoutTest,
    ::testing::Values(
        OwnCase{"AsTheProgramLeavesIt",
                "create index if not exists addr_phone on addr(phone);",
                {"100"},
                {"Ann|100"}},
        OwnCase{"WithoutHistoryAndContacts", "drop table history; drop table addr;", {}, {}},
        OwnCase{"InWalMode", "PRAGMA journal_mode = WAL;", {"100"}, {"Ann|100"}},
        // SQLite's own tables, views and triggers do not count.
        OwnCase{"WithStatisticsViewAndTrigger",
                "ANALYZE; CREATE VIEW calls AS select * from history;"
                "CREATE TRIGGER keep BEFORE DELETE ON addr BEGIN SELECT 1; END;",
                {"100"},
                {"Ann|100"}},
        // Columns added to each table: the values are read by
        // name, and nothing the program did not make goes.
        OwnCase{"SystemWithAColumnAdded",
                ColumnAdded("system", "theme TEXT DEFAULT 'dark'") + "update system set theme = 'light';",
                {"100"},
                {"Ann|100"},
                "select theme from system",
                {"light"}},
        // The settings row in another column order, with a column more.
        OwnCase{"SystemInAnotherOrderWithAColumnAdded",
                "CREATE TABLE s2 (speaker_dev NUMERIC, snd_tx_level NUMERIC, snd_rx_level NUMERIC, "
                "rtp_red NUMERIC, window_x INTEGER, microphone_dev NUMERIC, log_level NUMERIC, "
                "local_sip_port TEXT, local_rtp_port_start TEXT, first_run , rcd_path TEXT);"
                "insert into s2 select speaker_dev, snd_tx_level, snd_rx_level, rtp_red, 17, "
                "microphone_dev, log_level, local_sip_port, local_rtp_port_start, first_run, "
                "rcd_path from system;"
                "drop table system; alter table s2 rename to system;",
                {"100"},
                {"Ann|100"},
                "select window_x from system",
                {"17"}},
        OwnCase{"AccountWithAColumnAdded",
                ColumnAdded("account", "transport TEXT DEFAULT 'udp'"),
                {"100"},
                {"Ann|100"},
                "select count(*) from pragma_table_info('account') where name = 'transport'",
                {"1"}},
        OwnCase{"HistoryWithAColumnAdded",
                ColumnAdded("history", "note TEXT") + "update history set note = 'called back';",
                {"100"},
                {"Ann|100"},
                "select number, note from history",
                {"100|called back"}},
        OwnCase{"AddrWithAColumnAdded",
                ColumnAdded("addr", "email TEXT") + "update addr set email = 'ann@example.org';",
                {"100"},
                {"Ann|100"},
                "select name, email from addr",
                {"Ann|ann@example.org"}}),
    [](const ::testing::TestParamInfo<OwnCase>& p) { return p.param.name; });

// ---- journals -------------------------------------------------------------------

// A process that has run sql on the file at path and is killed before it
// closes it; the file it names beside path (a journal or a WAL) is left
// behind, not empty.
void KillAfter(const std::string& path, const char* sql, const char* leftBehind) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const char state = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'r' : 'e';
        [[maybe_unused]] const ssize_t n = write(fds[1], &state, 1);
        pause();
        _exit(0);
    }
    close(fds[1]);
    char state = 0;
    ASSERT_EQ(read(fds[0], &state, 1), 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(state, 'r');
    struct stat st {};
    ASSERT_EQ(stat((path + leftBehind).c_str(), &st), 0);
    ASSERT_GT(st.st_size, 0);
}

// A run of the program that ends in the middle of a transaction: it rewrites
// the accounts with a cache so small that changed pages reach the file, and
// is killed before it commits. The journal it leaves is hot.
void InterruptTransaction(const std::string& path) {
    KillAfter(path,
              "PRAGMA cache_size = 2; BEGIN; delete from account;"
              "WITH RECURSIVE n(i) AS (select 1 union all select i + 1 from n where i < 300) "
              "insert into account select 1, 1, hex(randomblob(400)), '60', i, 'x' from n;",
              "-journal");
}

class JournalTest : public StoredDataTest {};

// The program's own journal is its own: the interrupted transaction is rolled
// back and the rows from before it are there.
TEST_F(JournalTest, OwnFileWithAHotJournalIsRolledBack) {
    StoreUserDatabase();
    const std::string before = ReadFile(db_);
    InterruptTransaction(db_);
    ASSERT_NE(ReadFile(db_), before) << "no page of the transaction reached the file";

    StartAndQuit();

    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_TRUE(Others(dir_).empty()) << ::testing::PrintToString(Others(dir_));
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    ExpectIntact(db_);
}

// The same file read-only, in the user's writable folder: the session runs on
// the rows from before the interrupted transaction, and neither the file nor
// its journal is changed.
TEST_F(JournalTest, ReadOnlyOwnFileWithAHotJournalIsReadRolledBack) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    StoreUserDatabase();
    PrepareUserFiles();
    InterruptTransaction(db_);
    ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
    for (const std::string& name : FolderEntries(dir_))
        ASSERT_EQ(chown((dir_ + "/" + name).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(db_.c_str(), 0444), 0);
    const std::string file = ReadFile(db_);
    const std::string journal = ReadFile(db_ + "-journal");

    const std::string report = CycleAsNobody([] {
        return "port " + std::to_string(g_settings.local_sip_port) + ", account " + g_accounts[0].reg_user +
               ", row " +
               std::to_string(DbInsert("insert into history(number) values(?)", {std::string("200")}));
    });

    EXPECT_EQ(report, "port 5070, account 801, row -1\nThe database file " + db_ +
                          " cannot be written: Permission denied.\n\n" + StoresNothingText() + "\n--\n");
    EXPECT_TRUE(ReadFile(db_) == file);
    EXPECT_TRUE(ReadFile(db_ + "-journal") == journal);
}

// A damaged file takes its hot journal along under the same name: neither
// the new database nor the copy is changed by a journal that is not its own.
TEST_F(JournalTest, DamagedFileIsKeptAsideWithItsHotJournal) {
    StoreUserDatabase();
    const std::vector<std::string> root =
        Rows(db_, "select rootpage from sqlite_master where name = 'history'");
    ASSERT_EQ(root.size(), 1u);
    InterruptTransaction(db_);
    // A page the transaction never touched is damaged: the journal cannot mend it.
    const int fd = open(db_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string junk(64, '\xff');
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (std::stol(root[0]) - 1) * 1024), 64);
    close(fd);
    const std::string file = ReadFile(db_);
    const std::string journal = ReadFile(db_ + "-journal");

    StartAndQuit();

    const std::vector<std::string> others = Others(dir_);
    ASSERT_EQ(others.size(), 2u) << ::testing::PrintToString(others);
    EXPECT_TRUE(Stamped(others[0])) << others[0];
    const std::string aside = dir_ + "/" + others[0];
    EXPECT_EQ(others[1], others[0] + "-journal");
    EXPECT_TRUE(ReadFile(aside) == file);
    EXPECT_TRUE(ReadFile(aside + "-journal") == journal);
    EXPECT_FALSE(Exists(db_ + "-journal"));
    ASSERT_EQ(boxes_.size(), 1u);
    const std::string shown = boxes_[0].text.toStdString();
    EXPECT_EQ(shown.rfind("The database file " + db_ + " cannot be used: ", 0), 0u) << shown;
    EXPECT_TRUE(shown.ends_with("It has been kept unchanged as " + aside + ", together with " + aside +
                                "-journal. The program goes on with a new database."))
        << shown;

    // The new database is the template, untouched by the stray journal.
    EXPECT_TRUE(Rows(db_, kAccountColumns).empty());
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    ExpectIntact(db_);

    // The copy and its journal still belong together: opened for writing, it
    // rolls back to the accounts from before the transaction.
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open(aside.c_str(), &copy), SQLITE_OK);
    EXPECT_EQ(QueryRows(copy, kAccountColumns), kNobodyAccounts);
    sqlite3_close(copy);
}

// A journal whose database is gone is kept aside before a new database is
// made at its name.
TEST_F(JournalTest, JournalWithoutItsDatabaseIsKeptAside) {
    StoreUserDatabase();
    InterruptTransaction(db_);
    ASSERT_EQ(unlink(db_.c_str()), 0);
    const std::string journal = ReadFile(db_ + "-journal");

    StartAndQuit();

    EXPECT_TRUE(boxes_.empty()) << ShownText();
    const std::vector<std::string> others = Others(dir_);
    ASSERT_EQ(others.size(), 1u) << ::testing::PrintToString(others);
    EXPECT_TRUE(Stamped(others[0], "-journal")) << others[0];
    EXPECT_TRUE(ReadFile(dir_ + "/" + others[0]) == journal);
    EXPECT_TRUE(Rows(db_, kAccountColumns).empty());
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    ExpectIntact(db_);
}

// Another program's database in WAL mode, whose last rows are still in its
// WAL: the file, its WAL and its shared-memory file go aside together,
// unchanged, and still hold those rows.
TEST_F(JournalTest, ForeignFileInWalModeIsKeptAsideWithItsWal) {
    KillAfter(db_,
              "PRAGMA journal_mode = WAL; CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT);"
              "insert into account values(1, 'alice'), (2, 'bob');",
              "-wal");
    std::map<std::string, std::string> before;
    for (const char* part : {"", "-wal", "-shm"})
        before[part] = ReadFile(db_ + part);

    StartAndQuit();

    const std::vector<std::string> others = Others(dir_);
    ASSERT_EQ(others.size(), 3u) << ::testing::PrintToString(others);
    const std::string aside = dir_ + "/" + others[0];
    EXPECT_EQ(others[1], others[0] + "-shm");
    EXPECT_EQ(others[2], others[0] + "-wal");
    for (const auto& [part, bytes] : before)
        EXPECT_TRUE(ReadFile(aside + part) == bytes) << part;
    EXPECT_EQ(ShownText(),
              "The database file " + db_ +
                  " cannot be used: it is another program's database: its table \"account\" has a "
                  "column \"id\" that the program never made.\n\nIt has been kept unchanged as " +
                  aside + ", together with " + aside + "-wal, " + aside +
                  "-shm. The program goes on with a new database.\n--\n");
    EXPECT_FALSE(Exists(db_ + "-wal"));
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    ExpectIntact(db_);
    EXPECT_EQ(Rows(aside, "select name from account"), (std::vector<std::string>{"alice", "bob"}));
}

// ---- things that are not files -------------------------------------------------

struct OddCase {
    const char* name;
    const char* file;  // where a named pipe stands
    const char* aside; // the name it is kept under, as a pattern
    bool ownData;      // the user's database and ring tone are there beside it
};

void PrintTo(const OddCase& c, std::ostream* os) {
    *os << c.name;
}

class OddFileTest : public StoredDataTest, public ::testing::WithParamInterface<OddCase> {};

// Opening a named pipe waits for a writer for good: it is never opened. It
// goes aside unchanged with one message, and the start goes on with the
// user's data.
TEST_P(OddFileTest, IsNeverOpenedAndGoesAside) {
    const OddCase& c = GetParam();
    if (c.ownData) {
        PrepareUserFiles();
        StoreUserDatabase();
    }
    const std::string path = dir_ + "/" + c.file;
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    PipeWatch watch(path, 20);
    StartAndQuit();
    EXPECT_FALSE(watch.Stop()) << "the start waited on the pipe";

    const std::vector<std::string> others = Others(dir_);
    ASSERT_EQ(others.size(), 1u) << ::testing::PrintToString(others);
    EXPECT_TRUE(QString::fromStdString(others[0]).contains(QRegularExpression(c.aside))) << others[0];
    const std::string aside = dir_ + "/" + others[0];
    struct stat st {};
    ASSERT_EQ(lstat(aside.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const std::string told = std::string(c.file) == "qmx3.dat"
                                 ? "The database file " + db_ +
                                       " cannot be used: it is a named pipe, not a file.\n\nIt has been kept "
                                       "unchanged as " +
                                       aside + ". The program goes on with a new database.\n--\n"
                                 : path +
                                       " is a named pipe, not a file: the program does not use it.\n\nIt "
                                       "has been kept unchanged as " +
                                       aside + ".\n--\n";
    EXPECT_EQ(ShownText(), told);

    EXPECT_EQ(ReadFile(dir_ + "/qmx1.dat"), Carried("qmx1.dat"));
    EXPECT_EQ(Rows(db_, kSystemColumns), c.ownData ? kNobodySystem : TemplateSystem());
    EXPECT_EQ(Rows(db_, kAccountColumns), c.ownData ? kNobodyAccounts : std::vector<std::string>{});
    ExpectIntact(db_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddFileTest,
    ::testing::Values(
        OddCase{"Database", "qmx3.dat", "^qmx3\\.dat\\.\\d{8}-\\d{6}$", false},
        OddCase{"JournalBesideTheDatabase", "qmx3.dat-journal", "^qmx3\\.dat\\.\\d{8}-\\d{6}-journal$", true},
        OddCase{"WalBesideTheDatabase", "qmx3.dat-wal", "^qmx3\\.dat\\.\\d{8}-\\d{6}-wal$", true},
        OddCase{"RingTone", "qmx1.dat", "^qmx1\\.dat\\.\\d{8}-\\d{6}$", true}),
    [](const ::testing::TestParamInfo<OddCase>& p) { return p.param.name; });

// ---- temporary files ------------------------------------------------------------

// What a write cut short left behind goes at the next start; a temporary file
// that a running write holds, and everything else, stays.
TEST_F(StoredDataTest, TemporaryFilesOfCutShortWritesAreRemovedAtStart) {
    PrepareUserFiles();
    const std::vector<std::string> leftovers = {"qmx1.dat.tmp-a1B2c3", "qmx2.dat.tmp-XYZ789",
                                                "qmx3.dat.tmp-000000"};
    const std::vector<std::string> kept = {"notes.tmp-abcdef", "qmx3.dat.tmp-held00", "qmx3.dat.tmp-toolong1",
                                           "qmx9.dat.tmp-abcdef"};
    for (const std::string& name : leftovers)
        WriteFile(dir_ + "/" + name, "part of a file");
    for (const std::string& name : kept)
        WriteFile(dir_ + "/" + name, "something else");
    const int held = open((dir_ + "/qmx3.dat.tmp-held00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    PrepareUserFiles();
    close(held);

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"qmx1.dat", "qmx2.dat", "qmx3.dat"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir_), expected);
    for (const std::string& name : kept)
        EXPECT_EQ(ReadFile(dir_ + "/" + name), "something else");
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
