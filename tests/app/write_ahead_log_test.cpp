// History rows are written through a write-ahead log: a run killed right
// after writing them loses none, whoever opens the file next; the end of a
// run leaves the file whole on its own, in the rollback-journal mode that
// older files have.

#include "stored_data_fixture.h"

#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "pipe_watch.h"
#include "settings.h"
#include "settings_store.h"
#include "storage.h"

#include <csignal>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRows = 2000;

// The row the call code writes for each caller it refuses.
long long CallerRow(int i) {
    return DbInsert("insert into history(number, time, type, length, answered)"
                    "values(?, datetime('now', 'localtime'), ?, '0', 0)",
                    {"caller-" + std::to_string(i), 2LL});
}

// How many caller rows the session sees.
std::string CallersSeen() {
    std::string count;
    DbQuery("select count(*) as n from history where number like 'caller-%'", {},
            [&count](const DbRow& row) { row.ReadText("n", count); });
    return count;
}

std::string JournalMode() {
    std::string mode;
    DbQuery("PRAGMA journal_mode", {}, [&mode](const DbRow& row) { row.ReadText("journal_mode", mode); });
    return mode;
}

// The file format bytes that say how the file is written: 1 and 1 for the
// rollback journal, 2 and 2 for a write-ahead log.
std::string FormatBytes(const std::string& path) {
    const std::string header = ReadFile(path).substr(0, 20);
    return header.size() < 20 ? "short" : std::to_string(header[18]) + "," + std::to_string(header[19]);
}

std::vector<std::string> CallerRows(const std::string& path) {
    return Rows(path, "select count(*), min(number), max(id) - min(id) + 1 from history "
                      "where number like 'caller-%'");
}

const std::vector<std::string> kAllCallers = {std::to_string(kRows) + "|caller-0|" + std::to_string(kRows)};

class WriteAheadLogTest : public StoredDataTest {
protected:
    // A run of the program on the user's database that writes kRows caller
    // rows, each the moment it has them, and is killed (SIGKILL) right after
    // the last. Returns the journal mode it ran in.
    std::string RunKilledAfterRows() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            PrepareUserFiles();
            OpenDatabase();
            LoadSettings();
            int written = 0;
            for (int i = 0; i < kRows; ++i)
                written += CallerRow(i) > 0 ? 1 : 0;
            const std::string report = std::to_string(written) + " " + JournalMode();
            [[maybe_unused]] const ssize_t n = write(fds[1], report.data(), report.size());
            close(fds[1]);
            pause();
            _exit(0);
        }
        close(fds[1]);
        char buf[64] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("nothing");
    }
};

// The rows are in the log beside the file, not yet in the file: the next
// start takes the file for its own, with every row, and leaves it whole.
TEST_F(WriteAheadLogTest, RowsOfAKilledRunAreAllThereAtTheNextStart) {
    StoreUserDatabase();
    ASSERT_EQ(RunKilledAfterRows(), std::to_string(kRows) + " wal");
    struct stat st {};
    ASSERT_EQ(stat((db_ + "-wal").c_str(), &st), 0);
    ASSERT_GT(st.st_size, 0);

    std::string seen;
    StartAndQuit([&seen] { seen = CallersSeen(); });

    EXPECT_EQ(seen, std::to_string(kRows));
    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_EQ(CallerRows(db_), kAllCallers);
    EXPECT_EQ(Rows(db_, "select number from history where number not like 'caller-%'"),
              std::vector<std::string>{"100"});
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    ExpectIntact(db_);
}

// A run that cannot write finds the killed run's rows too, with or without
// the shared-memory file beside the log, and changes nothing stored. (The
// shared-memory file is SQLite's index of the log, shared by whoever has the
// file open; its bytes hold nothing of the user's.)
TEST_F(WriteAheadLogTest, RowsOfAKilledRunAreReadByARunThatCannotWrite) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    for (const bool withSharedMemory : {true, false}) {
        SCOPED_TRACE(withSharedMemory ? "with -shm" : "without -shm");
        for (const std::string& name : FolderEntries(dir_))
            unlink((dir_ + "/" + name).c_str());
        ASSERT_EQ(chown(dir_.c_str(), 0, 0), 0);
        StoreUserDatabase();
        ASSERT_EQ(RunKilledAfterRows(), std::to_string(kRows) + " wal");
        if (!withSharedMemory) {
            ASSERT_EQ(unlink((db_ + "-shm").c_str()), 0);
        }
        ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        for (const std::string& name : FolderEntries(dir_))
            ASSERT_EQ(chown((dir_ + "/" + name).c_str(), kNobody, kNobody), 0);
        const auto stored = [this] {
            std::map<std::string, std::string> files;
            for (const std::string& name : FolderEntries(dir_))
                files[name] = name.ends_with("-shm") ? std::string() : ReadFile(dir_ + "/" + name);
            return files;
        };
        const std::map<std::string, std::string> before = stored();

        const std::string report =
            CycleAsNobody([] { return CallersSeen() + " rx " + std::to_string(g_settings.snd_rx_level); });

        EXPECT_EQ(report, std::to_string(kRows) + " rx 40\nThe folder " + dir_ +
                              " cannot be written: Permission denied.\n\n" + StoresNothingText() + "\n--\n");
        EXPECT_TRUE(stored() == before);
    }
}

// Something that is not a file at a journal name beside the killed run's log,
// in a folder the run cannot write (so it stays): a named pipe or a link where
// the rollback journal or the shared memory would be does not keep the run
// from reading the log, and every row is there. A pipe or a link in place of
// the log itself leaves the file as it stands: it is never opened, and the
// link not followed. Nothing waits, and nothing stored changes.
TEST_F(WriteAheadLogTest, ARunThatCannotWriteReadsTheLogBesideAnOddJournalFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    struct Case {
        const char* part;
        bool pipe; // else a link to what was there (the log) or to a file outside
        bool everyRow;
    };
    for (const Case& c :
         {Case{"-journal", true, true}, Case{"-shm", true, true}, Case{"-journal", false, true},
          Case{"-shm", false, true}, Case{"-wal", true, false}, Case{"-wal", false, false}}) {
        SCOPED_TRACE(std::string(c.pipe ? "a named pipe at " : "a link at ") + c.part);
        for (const std::string& name : FolderEntries(dir_))
            unlink((dir_ + "/" + name).c_str());
        ASSERT_EQ(chown(dir_.c_str(), 0, 0), 0);
        StoreUserDatabase();
        ASSERT_EQ(RunKilledAfterRows(), std::to_string(kRows) + " wal");
        // What the file holds on its own, without its log.
        const std::string alone = tempDir_ + "/alone.dat";
        WriteFile(alone, ReadFile(db_));
        const std::string rowsAlone =
            Rows(alone, "select count(*) from history where number like 'caller-%'")[0];
        ASSERT_LT(std::stoi(rowsAlone), kRows);

        const std::string at = db_ + c.part;
        const std::string outside = tempDir_ + "/outside" + c.part;
        WriteFile(outside, "someone's data\n");
        if (Exists(at)) {
            // The log goes outside, where only a link leads to it.
            ASSERT_EQ(rename(at.c_str(), outside.c_str()), 0);
        }
        if (c.pipe) {
            ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
        } else {
            ASSERT_EQ(symlink(outside.c_str(), at.c_str()), 0);
        }
        ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        for (const std::string& name : FolderEntries(dir_))
            ASSERT_EQ(lchown((dir_ + "/" + name).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(outside.c_str(), kNobody, kNobody), 0);
        const std::vector<std::string> entries = FolderEntries(dir_);
        const std::string file = ReadFile(db_);
        const std::string outsideBytes = ReadFile(outside);

        PipeWatch watch(at, 20);
        const std::string report =
            CycleAsNobody([] { return CallersSeen() + " rx " + std::to_string(g_settings.snd_rx_level); });
        EXPECT_FALSE(watch.Stop()) << "the start waited on the pipe";

        EXPECT_EQ(report, (c.everyRow ? std::to_string(kRows) : rowsAlone) + " rx 40\nThe folder " + dir_ +
                              " cannot be written: Permission denied.\n\n" + StoresNothingText() + "\n--\n");
        EXPECT_EQ(FolderEntries(dir_), entries);
        EXPECT_TRUE(ReadFile(db_) == file);
        EXPECT_TRUE(ReadFile(outside) == outsideBytes);
    }
}

// The end of a run leaves the file whole on its own: no log or shared memory
// beside it, every row in it, and the rollback journal's format, as older
// files and older releases have it. The process ends with the connection
// still open, as the program does.
TEST_F(WriteAheadLogTest, EndOfARunLeavesTheFileWholeInTheRollbackJournalMode) {
    StoreUserDatabase();
    ASSERT_EQ(FormatBytes(db_), "1,1");

    const std::string report = InChild([] {
        PrepareUserFiles();
        OpenDatabase();
        LoadSettings();
        const std::string during = JournalMode();
        int written = 0;
        for (int i = 0; i < kRows; ++i)
            written += CallerRow(i) > 0 ? 1 : 0;
        g_settings.snd_rx_level = 55;
        SaveSettingsAndAccounts();
        LeaveDatabaseWhole();
        return during + " " + std::to_string(written) + " " + JournalMode();
    });

    EXPECT_EQ(report, "wal " + std::to_string(kRows) + " delete");
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_EQ(FormatBytes(db_), "1,1");
    EXPECT_EQ(Rows(db_, "PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    EXPECT_EQ(CallerRows(db_), kAllCallers);
    EXPECT_EQ(Rows(db_, "select snd_rx_level from system"), std::vector<std::string>{"55"});
    ExpectIntact(db_);

    // The next run writes through the log again.
    std::string mode;
    StartAndQuit([&mode] { mode = JournalMode(); });
    EXPECT_EQ(mode, "wal");
    EXPECT_TRUE(boxes_.empty()) << ShownText();
    EXPECT_EQ(FormatBytes(db_), "1,1");
}

} // namespace
