// A second start checks the database file while another process writes
// into it: the check reads one consistent version of the file, never a half
// written one, and never takes the live file for damaged.

#include "stored_data_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "database_layout.h"
#include "history_rows.h"
#include "pipe_watch.h"
#include "settings.h"
#include "snapshot_vfs.h"
#include "storage.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user's history before another process starts writing: every check
// walks these rows.
constexpr int kStoredRows = 2000;

const std::string kStoreRows = StoreHistoryRowsSql(kStoredRows);

// The log's checkpoint sequence number, which goes up each time the log is
// started again from its beginning.
long long LogRestarts(const std::string& path) {
    const std::string header = ReadFile(path + "-wal").substr(0, 16);
    if (header.size() < 16)
        return -1;
    long long n = 0;
    for (size_t i = 12; i < 16; ++i)
        n = n << 8 | static_cast<unsigned char>(header[i]);
    return n;
}

class OtherProcessTest : public StoredDataTest {
protected:
    void TearDown() override {
        StopOther();
        StoredDataTest::TearDown();
    }

    // Runs start() in another process and returns what it reports, then
    // lets that process go on with run() until it is killed.
    std::string StartOther(const std::function<std::string()>& start, const std::function<void()>& run) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        other_ = fork();
        if (other_ == 0) {
            close(fds[0]);
            const std::string report = start();
            [[maybe_unused]] const ssize_t n = write(fds[1], report.data(), report.size());
            close(fds[1]);
            run();
            _exit(0);
        }
        close(fds[1]);
        char buf[64] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("nothing");
    }

    void StopOther() {
        if (other_ <= 0)
            return;
        kill(other_, SIGKILL);
        waitpid(other_, nullptr, 0);
        other_ = -1;
    }

    pid_t other_ = -1;
};

// ---- another instance writing at full speed -------------------------------------

struct WriterCase {
    const char* name;
    const char* journalMode; // what the writing instance runs in
    int checks;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveCheckTest : public OtherProcessTest, public ::testing::WithParamInterface<WriterCase> {
protected:
    void SetUp() override {
        OtherProcessTest::SetUp();
        void* shared = mmap(nullptr, sizeof(std::atomic<long long>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        written_ = new (shared) std::atomic<long long>(0);
    }

    void TearDown() override {
        OtherProcessTest::TearDown();
        if (written_)
            munmap(written_, sizeof(std::atomic<long long>));
    }

    // Another instance of the program: it opens the user's database as a
    // start does and writes a history row per transaction, as the SIP worker
    // writes the row of each caller, without a pause. Returns the journal
    // mode it writes in, once it is under way.
    std::string StartWriter(const std::string& journalMode) {
        return StartOther(
            [&journalMode] {
                PrepareUserFiles();
                OpenDatabase();
                if (journalMode != "wal")
                    DbExec(("PRAGMA journal_mode = " + journalMode).c_str());
                std::string mode;
                DbQuery("PRAGMA journal_mode", {},
                        [&mode](const DbRow& row) { row.ReadText("journal_mode", mode); });
                return mode;
            },
            [this] { WriteCallerRowsForever(*written_); });
    }

    std::atomic<long long>* written_ = nullptr;
};

// Every check reads the whole file (the stored rows and the writer's) and
// finds it whole and the program's own; none is refused for the writer's
// locks. The writer keeps writing throughout, and in WAL mode its log is
// copied into the file and started again from its beginning while the
// checks run. Then it is killed.
TEST_P(LiveCheckTest, NeverTakesTheLiveFileForDamaged) {
    const WriterCase& c = GetParam();
    StoreUserDatabase();
    Sql(db_, kStoreRows);
    ASSERT_EQ(StartWriter(c.journalMode), c.journalMode);
    const std::string fileBefore = ReadFile(db_);
    const long long restartsBefore = LogRestarts(db_);
    const long long rowsBefore = written_->load();

    int damaged = 0;
    int locked = 0;
    std::string firstProblem;
    for (int i = 0; i < c.checks; ++i) {
        bool wasLocked = true;
        const std::string problem = DatabaseFileProblem(db_, &wasLocked);
        locked += wasLocked ? 1 : 0;
        if (!problem.empty() && damaged++ == 0)
            firstProblem = problem;
    }

    const long long rows = written_->load() - rowsBefore;
    const long long restarts = LogRestarts(db_) - restartsBefore;
    const bool fileChanged = ReadFile(db_) != fileBefore;
    StopOther();
    EXPECT_EQ(damaged, 0) << "of " << c.checks << " checks; the first: " << firstProblem;
    EXPECT_EQ(locked, 0) << "of " << c.checks << " checks";
    EXPECT_GT(rows, c.checks / 10) << "the writer stalled";
    EXPECT_TRUE(fileChanged);
    if (std::string(c.journalMode) == "wal") {
        EXPECT_GT(restarts, 0);
    }
    RecordProperty("rows_written", std::to_string(rows));
    RecordProperty("log_restarts", std::to_string(restarts));

    // Killed in the middle of its flood, it leaves a file that is whole too.
    EXPECT_EQ(DatabaseFileProblem(db_), "");
}

INSTANTIATE_TEST_SUITE_P(Writers, LiveCheckTest,
                         ::testing::Values(
                             // Enough checks to catch one misread in a few hundred.
                             WriterCase{"WriteAheadLog", "wal", 1000},
                             // Each commit waits for the disk: fewer rows, fewer checks.
                             WriterCase{"RollbackJournal", "delete", 150}),
                         [](const ::testing::TestParamInfo<WriterCase>& p) { return p.param.name; });

// ---- a writer that keeps its lock ----------------------------------------------

// Another process in the middle of a transaction, holding its exclusive
// lock: it runs sql, which leaves the transaction open.
std::string HoldTransaction(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? "writing" : sqlite3_errmsg(db);
}

// A writer that keeps its journal in memory (as a user's tool may), with a
// transaction too large for its cache: the pages it has changed so far are
// in the file, the ones it has yet to write are not, so the file as it
// stands on disk reads as damaged.
const char* const kHalfWritten = "PRAGMA journal_mode = MEMORY; PRAGMA cache_size = 2; BEGIN;"
                                 "update history set number = hex(randomblob(300));";

// A run of the program with a transaction too large for its cache: some of
// its pages are in the file, the ones they replace in its journal.
const char* const kLargeTransaction =
    "PRAGMA cache_size = 2; BEGIN; delete from account;"
    "WITH RECURSIVE n(i) AS (select 1 union all select i + 1 from n where i < 300) "
    "insert into account select 1, 1, hex(randomblob(400)), '60', i, 'x' from n;";

using LockedFileTest = OtherProcessTest;

// The check waits a while for the lock, then leaves the file as it stands:
// it is neither read half written nor taken for damaged, and nothing on disk
// changes.
TEST_F(LockedFileTest, IsNotTakenForDamaged) {
    StoreUserDatabase();
    Sql(db_, kStoreRows);
    ASSERT_EQ(StartOther([this] { return HoldTransaction(db_, kHalfWritten); }, [] { pause(); }), "writing");
    const std::string file = ReadFile(db_);

    bool locked = false;
    const std::string problem = DatabaseFileProblem(db_, &locked);

    EXPECT_EQ(problem, "");
    EXPECT_TRUE(locked);
    EXPECT_TRUE(ReadFile(db_) == file);
    EXPECT_FALSE(Exists(db_ + "-journal"));
}

// A start beside a writer that holds its lock reads the user's settings and accounts as they
// were before its transaction, tells the user that it stores nothing, and
// changes nothing; once the writer is gone, the next start finds everything
// that was stored.
TEST_F(LockedFileTest, StartBesideItStoresNothing) {
    StoreUserDatabase();
    ASSERT_EQ(StartOther([this] { return HoldTransaction(db_, kLargeTransaction); }, [] { pause(); }),
              "writing");
    const std::string file = ReadFile(db_);
    const std::string journal = ReadFile(db_ + "-journal");

    std::string seen;
    StartAndQuit(
        [&seen] { seen = std::to_string(g_settings.local_sip_port) + " " + g_accounts[0].reg_user; });

    EXPECT_EQ(seen, "5070 801");
    EXPECT_EQ(ShownText(), "The database file " + db_ + " cannot be written: Device or resource busy.\n\n" +
                               StoresNothingText() + "\n--\n");
    EXPECT_TRUE(ReadFile(db_) == file);
    EXPECT_TRUE(ReadFile(db_ + "-journal") == journal);

    StopOther();
    boxes_.clear();
    StartAndQuit();
    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
}

// A file that another process has open is still judged: another program's
// database in WAL mode, open in that program, is another program's, and
// damage in the user's file, open in another reader, is damage.
TEST_F(LockedFileTest, FileInUseIsStillJudged) {
    ASSERT_EQ(StartOther(
                  [this] {
                      return HoldTransaction(db_, "PRAGMA journal_mode = WAL;"
                                                  "CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT);"
                                                  "insert into account values(1, 'alice'); BEGIN;");
                  },
                  [] { pause(); }),
              "writing");
    bool locked = true;
    EXPECT_EQ(DatabaseFileProblem(db_, &locked), "it is another program's database: its table \"account\" "
                                                 "has a column \"id\" that the program never made");
    EXPECT_FALSE(locked);
    StopOther();
    for (const char* part : {"", "-wal", "-shm"})
        unlink((db_ + part).c_str());

    StoreUserDatabase();
    Sql(db_, kStoreRows);
    const std::vector<std::string> root =
        Rows(db_, "select rootpage from sqlite_master where name = 'history'");
    ASSERT_EQ(root.size(), 1u);
    const int fd = open(db_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string junk(64, '\xff');
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (std::stol(root[0]) - 1) * 1024), 64);
    close(fd);
    ASSERT_EQ(StartOther([this] { return HoldTransaction(db_, "BEGIN; select count(*) from system;"); },
                         [] { pause(); }),
              "writing");
    locked = true;
    EXPECT_NE(DatabaseFileProblem(db_, &locked), "");
    EXPECT_FALSE(locked);
}

// A named pipe at a journal name (left there by a run that cannot move it)
// beside a file that another process reads: the check opens no pipe, and
// judges the file.
TEST_F(LockedFileTest, NamedPipeBesideAFileInUseIsNeverOpened) {
    for (const char* part : {"-journal", "-wal"}) {
        SCOPED_TRACE(part);
        StoreUserDatabase();
        ASSERT_EQ(StartOther([this] { return HoldTransaction(db_, "BEGIN; select count(*) from history;"); },
                             [] { pause(); }),
                  "writing");
        const std::string pipe = db_ + part;
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

        PipeWatch watch(pipe, 10);
        bool locked = true;
        EXPECT_EQ(DatabaseFileProblem(db_, &locked), "");
        EXPECT_FALSE(watch.Stop()) << "the check waited on the pipe";
        EXPECT_FALSE(locked);

        StopOther();
        unlink(pipe.c_str());
    }
}

// What the check reads through its snapshot is read under SQLite's shared
// lock: no read while a writer holds its exclusive lock, no commit while the
// read goes on.
TEST_F(LockedFileTest, SnapshotReadsUnderTheSharedLock) {
    StoreUserDatabase();
    Sql(db_, kStoreRows);
    const auto count = [](sqlite3* db) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "select count(*) from history", -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        const std::string out =
            rc == SQLITE_ROW ? std::to_string(sqlite3_column_int(stmt, 0)) : std::string(sqlite3_errstr(rc));
        sqlite3_finalize(stmt);
        return out;
    };
    const auto insert = [this] {
        return InChild([this] {
            sqlite3* db = nullptr;
            sqlite3_open(db_.c_str(), &db);
            const int rc =
                sqlite3_exec(db, "insert into history(number) values('200')", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return std::string(sqlite3_errstr(rc));
        });
    };
    const std::string stored = std::to_string(kStoredRows + 1);

    {
        const SnapshotVfs snapshot(true);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READWRITE, snapshot.Name()), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        EXPECT_EQ(count(db), stored);
        EXPECT_EQ(insert(), sqlite3_errstr(SQLITE_BUSY));
        sqlite3_close(db);
    }
    EXPECT_EQ(insert(), sqlite3_errstr(SQLITE_OK));

    ASSERT_EQ(StartOther([this] { return HoldTransaction(db_, kHalfWritten); }, [] { pause(); }), "writing");
    const SnapshotVfs snapshot(true);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READWRITE, snapshot.Name()), SQLITE_OK);
    EXPECT_EQ(count(db), sqlite3_errstr(SQLITE_BUSY));
    sqlite3_close(db);
}

} // namespace
