// Storage the program cannot write: it says so once at start, runs, and
// writes or changes nothing in the per-user folder.

#include "stored_data_fixture.h"

#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "pipe_watch.h"
#include "settings.h"
#include "storage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRunsWithoutStoring = "cannot be written: %1.\n\nThe program runs, but it stores nothing: "
                                        "settings, accounts, calls and contacts of this session will not be "
                                        "kept.\n--\n";

std::string ToldOnce(const std::string& what, const char* reason) {
    return what + " " + QString::fromLatin1(kRunsWithoutStoring).arg(reason).toStdString();
}

// What a session loaded, and the id of the call row it wrote (-1: none).
std::string LoadedAndCallRow() {
    return "rx " + std::to_string(g_settings.snd_rx_level) + ", port " +
           std::to_string(g_settings.local_sip_port) + "; call row " +
           std::to_string(DbInsert("insert into history(number, time, type, length, answered) "
                                   "values(?, datetime('now','localtime'), 1, '0', 0)",
                                   {std::string("200")})) +
           "; ";
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderEntries(dir))
        files[name] = ReadFile(dir + "/" + name);
    return files;
}

void Own(const std::string& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

struct ReadOnlyCase {
    const char* name;
    bool folderWritable;   // for the user
    bool databaseWritable; // for the user
    bool otherFilesWritable;
    bool toldOfFolder; // else of the database file
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyStorageTest : public StoredDataTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

// Run as a user without the right to write (tests run as root, whom no
// permission stops, so the cycle runs in a child that has dropped to
// "nobody"). The session loads what is stored, takes calls and saves at quit
// as always; nothing of it reaches the folder.
TEST_P(ReadOnlyStorageTest, IsToldOnceAndNothingIsWritten) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const ReadOnlyCase& c = GetParam();
    StoreUserDatabase();
    PrepareUserFiles();
    ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
    Own(dir_, c.folderWritable ? kNobody : 0, 0755);
    for (const char* name : {"qmx1.dat", "qmx2.dat"})
        Own(dir_ + "/" + name, c.otherFilesWritable ? kNobody : 0, 0644);
    Own(db_, c.databaseWritable ? kNobody : 0, 0644);
    const std::map<std::string, std::string> before = FolderBytes(dir_);

    const std::string report = CycleAsNobody([] {
        std::string seen = LoadedAndCallRow();
        seen += "contact " +
                std::to_string(DbExec("insert into addr(name, phone, type) values('B', '2', 1)")) + "; ";
        seen += "log file '" + StackLogFile() + "'; ";
        g_settings.snd_rx_level = 99;
        return seen;
    });

    const std::string what = c.toldOfFolder ? "The folder " + dir_ : "The database file " + db_;
    EXPECT_EQ(report, "rx 40, port 5070; call row -1; contact 0; log file ''; \n" +
                          ToldOnce(what, "Permission denied"));
    EXPECT_TRUE(FolderBytes(dir_) == before);
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    EXPECT_EQ(Rows(db_, "select number from history"), std::vector<std::string>{"100"});
    ExpectIntact(db_);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyStorageTest,
                         ::testing::Values(ReadOnlyCase{"DatabaseFile", true, false, true, false},
                                           ReadOnlyCase{"Folder", false, true, true, true},
                                           ReadOnlyCase{"FolderAndFiles", false, false, false, true}),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& p) { return p.param.name; });

// Another program's file that the user cannot write is judged before
// anything else: in a folder the user can write it goes aside as any other
// program's file does, with one message, and the program stores as usual;
// in a folder the user cannot write it is left, and one message says both.
class ForeignReadOnlyFileTest : public StoredDataTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ForeignReadOnlyFileTest, IsJudgedFirst) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const bool folderWritable = GetParam();
    PrepareUserFiles();
    ASSERT_EQ(unlink(db_.c_str()), 0);
    Sql(db_, "CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT, balance NUMERIC);"
             "insert into account values(1, 'alice', 10);");
    ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
    Own(dir_, folderWritable ? kNobody : 0, 0755);
    for (const char* name : {"qmx1.dat", "qmx2.dat"})
        Own(dir_ + "/" + name, kNobody, 0644);
    Own(db_, kNobody, 0444);
    const std::string before = ReadFile(db_);

    const std::string shown = CycleAsNobody([] {
        g_settings.snd_rx_level = 77;
        return std::string();
    });

    const std::string problem =
        "The database file " + db_ +
        " cannot be used: it is another program's database: its table \"account\" has "
        "a column \"id\" that the program never made.\n\n";
    if (folderWritable) {
        std::vector<std::string> entries = FolderEntries(dir_);
        ASSERT_EQ(entries.size(), 4u) << ::testing::PrintToString(entries);
        const std::string aside = dir_ + "/" + entries[3];
        EXPECT_EQ(shown, "\n" + problem + "It has been kept unchanged as " + aside +
                             ". The program goes on with a new database.\n--\n");
        EXPECT_TRUE(ReadFile(aside) == before);
        struct stat st {};
        ASSERT_EQ(stat(aside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        EXPECT_EQ(Rows(db_, "select snd_rx_level from system"), std::vector<std::string>{"77"});
        ExpectIntact(db_);
    } else {
        EXPECT_EQ(shown, "\n" + problem + "It has been left as it is. The folder " + dir_ +
                             " cannot be written: Permission denied.\n\n" + StoresNothingText() + "\n--\n");
        EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
        EXPECT_TRUE(ReadFile(db_) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Folder, ForeignReadOnlyFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Writable" : "ReadOnly";
                         });

// The user's own database, read-only, copied into an otherwise empty folder
// the user can write: only the database goes unwritten. The carried files are
// written, so the window can be built, and the session runs on the user's
// settings with the file unchanged.
TEST_F(StoredDataTest, ReadOnlyDatabaseInAnEmptyFolderStillGetsTheCarriedFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    StoreUserDatabase();
    ASSERT_EQ(FolderEntries(dir_), std::vector<std::string>{"qmx3.dat"});
    ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
    Own(dir_, kNobody, 0700);
    Own(db_, kNobody, 0444);
    const std::string before = ReadFile(db_);

    const std::string report = CycleAsNobody([] {
        const std::string seen = LoadedAndCallRow();
        g_settings.snd_rx_level = 99;
        return seen;
    });

    EXPECT_EQ(report, "rx 40, port 5070; call row -1; \n" +
                          ToldOnce("The database file " + db_, "Permission denied"));
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_TRUE(ReadFile(dir_ + "/qmx1.dat") == Carried("qmx1.dat"));
    EXPECT_TRUE(ReadFile(dir_ + "/qmx2.dat") == Carried("qmx2.dat"));
    EXPECT_TRUE(ReadFile(db_) == before);
}

// Named pipes at the ring tone and beside the database in a folder the user
// cannot write: they cannot go aside, so they are left there and never
// opened; the start does not wait on them and runs on the user's settings.
TEST_F(StoredDataTest, NamedPipesInAFolderThatCannotBeWrittenAreLeftAndNeverOpened) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    StoreUserDatabase();
    PrepareUserFiles();
    const std::string ring = dir_ + "/qmx1.dat";
    const std::string journal = db_ + "-journal";
    ASSERT_EQ(unlink(ring.c_str()), 0);
    ASSERT_EQ(mkfifo(ring.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
    ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
    Own(dir_, 0, 0755);
    Own(db_, kNobody, 0600);
    const std::vector<std::string> entries = FolderEntries(dir_);

    PipeWatch ringWatch(ring, 20);
    PipeWatch journalWatch(journal, 20);
    const std::string report = CycleAsNobody(LoadedAndCallRow);
    EXPECT_FALSE(ringWatch.Stop()) << "the start waited on the ring tone's pipe";
    EXPECT_FALSE(journalWatch.Stop()) << "the start waited on the journal's pipe";

    EXPECT_EQ(report,
              "rx 40, port 5070; call row -1; \n" + ToldOnce("The folder " + dir_, "Permission denied"));
    EXPECT_EQ(FolderEntries(dir_), entries);
    // SQLite itself would open the pipe as a journal.
    ASSERT_EQ(unlink(journal.c_str()), 0);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
}

// A disk with no room left at start, the user's files all there: one message,
// and the session changes none of them.
TEST_F(OwnDiskTest, StartOnAFullDiskChangesNothing) {
    Mount(1 << 20);
    StoreUserDatabase();
    PrepareUserFiles();
    Fill();
    boxes_.clear();
    const std::map<std::string, std::string> before = FolderBytes(dir_);

    StartAndQuit([] {
        EXPECT_EQ(g_settings.snd_rx_level, 40);
        EXPECT_EQ(DbInsert("insert into history(number) values(?)", {std::string("200")}), -1);
        g_settings.snd_rx_level = 99;
    });

    EXPECT_EQ(ShownText(), ToldOnce("The folder " + dir_, "No space left on device"));
    EXPECT_TRUE(FolderBytes(dir_) == before);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    ExpectIntact(db_);
}

// The stack's log file: something that is not a file at its name (a folder,
// a named pipe) is never opened; it goes aside unchanged with one message and
// the stack gets a log of its own. A run that writes nothing goes without one.
TEST_F(StoredDataTest, StackLogFileIsMadeBesideWhatIsNotAFileAndLeftOutWhenNothingIsWritten) {
    PrepareUserFiles();
    const std::string log = dir_ + "/qmx_log.dat";
    EXPECT_EQ(StackLogFile(), log);
    EXPECT_TRUE(Exists(log));
    ASSERT_EQ(unlink(log.c_str()), 0);

    struct Odd {
        const char* kind;
        std::function<void()> make;
        mode_t type;
    };
    for (const Odd& odd :
         {Odd{"a folder", [&log] { ASSERT_EQ(mkdir(log.c_str(), 0700), 0); }, S_IFDIR},
          Odd{"a named pipe", [&log] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }, S_IFIFO}}) {
        SCOPED_TRACE(odd.kind);
        boxes_.clear();
        odd.make();
        PipeWatch watch(log, 20);
        EXPECT_EQ(StackLogFile(), log);
        EXPECT_FALSE(watch.Stop()) << "the log's open waited on the pipe";
        std::vector<std::string> aside;
        for (const std::string& name : FolderEntries(dir_))
            if (name.starts_with("qmx_log.dat."))
                aside.push_back(dir_ + "/" + name);
        ASSERT_EQ(aside.size(), 1u);
        struct stat st {};
        ASSERT_EQ(lstat(aside[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, odd.type);
        ASSERT_EQ(lstat(log.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ShownText(),
                  log + " is " + odd.kind +
                      ", not a file: the program does not use it.\n\nIt has been kept unchanged as " +
                      aside[0] + ".\n--\n");
        ASSERT_EQ(unlink(log.c_str()), 0);
        ASSERT_EQ(remove(aside[0].c_str()), 0);
    }

    boxes_.clear();
    MakeStorageReadOnly("The folder " + dir_, EROFS);
    EXPECT_EQ(StackLogFile(), "");
    EXPECT_FALSE(Exists(log));
    EXPECT_EQ(ShownText(), ToldOnce("The folder " + dir_, "Read-only file system"));
}

} // namespace
