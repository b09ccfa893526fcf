// Storage the program cannot write: it says so once at start, runs, and
// writes or changes nothing in the per-user folder.

#include "stored_data_fixture.h"

#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "settings.h"
#include "storage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

    const std::string report = InChild([this] {
        if (!BecomeNobody())
            return std::string("cannot drop to nobody");
        std::string seen;
        StartAndQuit([&seen] {
            seen += "rx " + std::to_string(g_settings.snd_rx_level) + ", port " +
                    std::to_string(g_settings.local_sip_port) + "; ";
            seen += "call row " +
                    std::to_string(DbInsert("insert into history(number, time, type, length, answered) "
                                            "values(?, datetime('now','localtime'), 1, '0', 0)",
                                            {std::string("200")})) +
                    "; ";
            seen += "contact " +
                    std::to_string(DbExec("insert into addr(name, phone, type) values('B', '2', 1)")) + "; ";
            seen += "log file '" + StackLogFile() + "'; ";
            g_settings.snd_rx_level = 99;
        });
        return seen + "\n" + ShownText();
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

// The stack's log file: where it cannot be opened, or the run writes nothing,
// the stack goes without one.
TEST_F(StoredDataTest, StackLogFileIsLeftOutWhenItCannotBeWritten) {
    PrepareUserFiles();
    const std::string log = dir_ + "/qmx_log.dat";
    EXPECT_EQ(StackLogFile(), log);
    EXPECT_TRUE(Exists(log));

    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    EXPECT_EQ(StackLogFile(), "");
    ASSERT_EQ(rmdir(log.c_str()), 0);

    MakeStorageReadOnly("The folder " + dir_, EROFS);
    EXPECT_EQ(StackLogFile(), "");
    EXPECT_FALSE(Exists(log));
    EXPECT_EQ(ShownText(), ToldOnce("The folder " + dir_, "Read-only file system"));
}

} // namespace
