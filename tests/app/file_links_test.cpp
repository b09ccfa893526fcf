// A symbolic link at one of the program's file names is never followed: the
// file it leads to (or the folder, or nothing) stays exactly as it is. Where
// the folder can be written the link goes aside unchanged with one message
// and the run goes on with files of its own; where it cannot, the link stays
// and is not used.

#include "stored_data_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "settings.h"
#include "storage.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

enum class Target { FileOutside, Nowhere, FolderOutside };

const char* TargetName(Target target) {
    switch (target) {
    case Target::FileOutside:
        return "ToAFileOutside";
    case Target::Nowhere:
        return "Dangling";
    case Target::FolderOutside:
        return "ToAFolderOutside";
    }
    return "";
}

using LinkCase = std::tuple<const char*, Target, bool>; // name, target, folder writable

// Every name under a folder with what it holds: bytes of a file, the target
// of a link, "folder" for a folder.
void Tree(const std::string& path, const std::string& as, std::map<std::string, std::string>& out) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        char target[4096] = {};
        out[as] = "link to " + std::string(target, static_cast<size_t>(std::max<ssize_t>(
                                                       readlink(path.c_str(), target, sizeof target), 0)));
    } else if (S_ISDIR(st.st_mode)) {
        out[as] = "folder";
        for (const std::string& name : FolderEntries(path))
            Tree(path + "/" + name, as + "/" + name, out);
    } else {
        out[as] = ReadFile(path);
    }
}

std::map<std::string, std::string> Tree(const std::string& path) {
    std::map<std::string, std::string> out;
    Tree(path, "", out);
    return out;
}

bool IsRegular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a session shows of the stored data, and the log file the stack would
// get, written to as the stack writes it (pjlib's fopen, truncating).
std::string Session() {
    int rows = 0;
    DbQuery("select count(*) as n from history", {}, [&rows](const DbRow& row) { row.ReadInt("n", rows); });
    const std::string log = StackLogFile();
    if (!log.empty()) {
        if (FILE* file = std::fopen(log.c_str(), "we")) {
            std::fputs("a line of the stack's log\n", file);
            std::fclose(file);
        }
    }
    return "port " + std::to_string(g_settings.local_sip_port) + ", account '" + g_accounts[0].reg_user +
           "', history rows " + std::to_string(rows) + ", log '" + log + "'";
}

class FileLinkTest : public StoredDataTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FileLinkTest, IsNeverFollowed) {
    const auto [name, target, folderWritable] = GetParam();
    if (!folderWritable && geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const std::string at = dir_ + "/" + name;
    const bool database = std::strcmp(name, "qmx3.dat") == 0;

    // The user's files as an earlier run left them.
    StoreUserDatabase();
    PrepareUserFiles();
    boxes_.clear();
    unlink(at.c_str());

    // What the link leads to, outside the folder, open to the user who runs
    // the program: a database of the program's own layout for qmx3.dat, so
    // that nothing but the link keeps it from being used.
    const std::string outside = tempDir_ + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0777), 0);
    std::string to = outside + "/target";
    if (target == Target::FileOutside && database) {
        ASSERT_TRUE(WriteCarriedFile(to, CarriedResource::TemplateDatabase));
        Sql(to, "update system set local_sip_port = '6060'");
    } else if (target == Target::FileOutside) {
        WriteFile(to, "someone's data\n");
    } else if (target == Target::FolderOutside) {
        ASSERT_EQ(mkdir(to.c_str(), 0777), 0);
        WriteFile(to + "/inside", "someone's data\n");
    }
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
    std::map<std::string, std::string> before = Tree(outside);
    for (const auto& [path, bytes] : before)
        ASSERT_EQ(chown((outside + path).c_str(), kNobody, kNobody), 0);
    const std::vector<std::string> entries = FolderEntries(dir_);

    std::string report;
    if (folderWritable) {
        StartAndQuit([&report] { report = Session(); });
        report += "\n" + ShownText();
    } else {
        ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
        ASSERT_EQ(chown(dir_.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        for (const std::string& entry : entries)
            ASSERT_EQ(lchown((dir_ + "/" + entry).c_str(), kNobody, kNobody), 0);
        report = CycleAsNobody(Session);
    }

    EXPECT_TRUE(Tree(outside) == before) << ::testing::PrintToString(Tree(outside));
    const std::string shown =
        database ? "port 8060, account '', history rows 0" : "port 5070, account '801', history rows 1";
    if (!folderWritable) {
        EXPECT_EQ(FolderEntries(dir_), entries);
        EXPECT_EQ(Tree(at), (std::map<std::string, std::string>{{"", "link to " + to}}));
        const std::string folder = "The folder " + dir_ + " cannot be written: Permission denied.";
        const std::string told = std::strcmp(name, "qmx2.dat") == 0
                                     // Without a skin archive there is no run to speak of.
                                     ? folder
                                     : database ? "The database file " + db_ +
                                                      " cannot be used: it is a symbolic link, not a "
                                                      "file.\n\nIt has been left as it is. " +
                                                      folder + "\n\n" + StoresNothingText()
                                                : folder + "\n\n" + StoresNothingText();
        EXPECT_EQ(report, shown + ", log ''\n" + told + "\n--\n");
        return;
    }

    // The link, unchanged, under a new name beside the program's own files.
    std::vector<std::string> others;
    for (const std::string& entry : FolderEntries(dir_))
        if (entry != "qmx1.dat" && entry != "qmx2.dat" && entry != "qmx3.dat" && entry != "qmx_log.dat")
            others.push_back(entry);
    ASSERT_EQ(others.size(), 1u) << ::testing::PrintToString(others);
    const std::string aside = dir_ + "/" + others[0];
    // A journal's link is named as the database's journals are.
    const std::string file = name;
    const bool journal = file.starts_with("qmx3.dat-");
    const std::string stem = journal ? "qmx3.dat" : file;
    const std::string part = journal ? file.substr(stem.size()) : "";
    const QRegularExpression stamped(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QString::fromStdString(stem)) + "\\.\\d{8}-\\d{6}" +
        QRegularExpression::escape(QString::fromStdString(part))));
    EXPECT_TRUE(stamped.match(QString::fromStdString(others[0])).hasMatch()) << others[0];
    EXPECT_EQ(Tree(aside), (std::map<std::string, std::string>{{"", "link to " + to}}));
    const std::string told = database
                                 ? "The database file " + db_ +
                                       " cannot be used: it is a symbolic link, not a file.\n\nIt has been "
                                       "kept unchanged as " +
                                       aside + ". The program goes on with a new database."
                                 : at +
                                       " is a symbolic link, not a file: the program does not use it.\n\n"
                                       "It has been kept unchanged as " +
                                       aside + ".";
    EXPECT_EQ(report, shown + ", log '" + dir_ + "/qmx_log.dat'\n" + told + "\n--\n");

    // The run went on with files of its own.
    for (const char* own : {"qmx1.dat", "qmx2.dat", "qmx3.dat", "qmx_log.dat"})
        EXPECT_TRUE(IsRegular(dir_ + "/" + own)) << own;
    EXPECT_EQ(ReadFile(dir_ + "/qmx_log.dat"), "a line of the stack's log\n");
    EXPECT_EQ(ReadFile(dir_ + "/qmx2.dat"), Carried("qmx2.dat"));
    if (!database) {
        EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
        EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    }
    ExpectIntact(db_);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileLinkTest,
    ::testing::Combine(::testing::Values("qmx1.dat", "qmx2.dat", "qmx3.dat", "qmx3.dat-journal",
                                         "qmx3.dat-wal", "qmx3.dat-shm", "qmx_log.dat"),
                       ::testing::Values(Target::FileOutside, Target::Nowhere, Target::FolderOutside),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<LinkCase>& p) {
        std::string name = std::get<0>(p.param);
        for (char& c : name)
            if (c == '.' || c == '-')
                c = '_';
        return name + "_" + TargetName(std::get<1>(p.param)) + "_" +
               (std::get<2>(p.param) ? "WritableFolder" : "ReadOnlyFolder");
    });

} // namespace
