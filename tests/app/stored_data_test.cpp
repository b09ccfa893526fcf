// The user's stored data through whole start-quit cycles over real files:
// older layouts, damaged and unreadable database files, a full disk.

#include "stored_data_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "settings.h"
#include "settings_store.h"

#include <QRegularExpression>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- older layouts ----------------------------------------------------------

struct LayoutCase {
    const char* name;
    std::string tables; // the user's file: tables of an older layout and its rows
    std::vector<std::string> accountsBefore, accountsAfter;
    std::vector<std::string> systemBefore, systemAfter;
    const char* accountSql; // reads the rows in the old layout
    const char* systemSql;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class OldLayoutTest : public StoredDataTest, public ::testing::WithParamInterface<LayoutCase> {};

// The missing columns are added; every row the user had is there after the
// cycle, with the new column taking what the program writes.
TEST_P(OldLayoutTest, KeepsEveryRowAndAddsTheMissingColumns) {
    const LayoutCase& c = GetParam();
    Sql(db_, c.tables);
    ASSERT_EQ(Rows(db_, c.accountSql), c.accountsBefore);
    ASSERT_EQ(Rows(db_, c.systemSql), c.systemBefore);

    StartAndQuit();

    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    EXPECT_EQ(Rows(db_, kAccountColumns), c.accountsAfter);
    EXPECT_EQ(Rows(db_, kSystemColumns), c.systemAfter);
    EXPECT_EQ(Rows(db_, "select number from history"), std::vector<std::string>{"100"});
    ExpectIntact(db_);

    // The next start loads what was saved.
    StartAndQuit();
    EXPECT_EQ(Rows(db_, kAccountColumns), c.accountsAfter);
    EXPECT_EQ(Rows(db_, kSystemColumns), c.systemAfter);
    EXPECT_TRUE(boxes_.empty());
}

const std::string kOldHistory =
    "CREATE TABLE history (answered NUMERIC, id INTEGER PRIMARY KEY, length TEXT, number TEXT, time TEXT, "
    "type NUMERIC);"
    "insert into history values(1, 1, '5', '100', '2026-01-01 10:00:00', 1);";

INSTANTIATE_TEST_SUITE_P(
    Cases, OldLayoutTest,
    ::testing::Values(
        LayoutCase{
            "AccountWithoutIsDefault",
            kOldHistory +
                "CREATE TABLE account (is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, reg_user TEXT, "
                "reg_srv TEXT);"
                "insert into account values(1, 'pw1', '300', '801', '10.0.0.1:5060');"
                "CREATE TABLE system (rcd_path TEXT, first_run , local_rtp_port_start TEXT, "
                "local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, "
                "snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC);"
                "insert into system values('/rec/', '0', '21000', '5070', 0, 'mic', 1, 40, 50, 'spk');",
            {"10.0.0.1:5060|801|pw1|300|1"},
            {"10.0.0.1:5060|801|pw1|300|1|0"},
            {"5070|21000|50|40|0|mic|spk|1|0|/rec/"},
            {"5070|21000|50|40|0|mic|spk|1|0|/rec/"},
            "select reg_srv, reg_user, reg_pwd, reg_timeout, is_enable from account",
            kSystemColumns},
        LayoutCase{"SystemWithoutFirstRun",
                   kOldHistory +
                       "CREATE TABLE account (is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, "
                       "reg_timeout TEXT, reg_user TEXT, reg_srv TEXT);"
                       "insert into account values(1, 1, 'pw1', '300', '801', '10.0.0.1:5060');"
                       "CREATE TABLE system (rcd_path TEXT, local_rtp_port_start TEXT, local_sip_port TEXT, "
                       "log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, snd_rx_level NUMERIC, "
                       "snd_tx_level NUMERIC, speaker_dev NUMERIC);"
                       "insert into system values('/rec/', '21000', '5070', 0, 'mic', 1, 40, 50, 'spk');",
                   {"10.0.0.1:5060|801|pw1|300|1|1"},
                   {"10.0.0.1:5060|801|pw1|300|1|1"},
                   {"5070|21000|50|40|0|mic|spk|1|/rec/"},
                   {"5070|21000|50|40|0|mic|spk|1|0|/rec/"},
                   kAccountColumns,
                   "select local_sip_port, local_rtp_port_start, snd_tx_level, snd_rx_level, log_level, "
                   "microphone_dev, speaker_dev, rtp_red, rcd_path from system"}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

// ---- a save that fails --------------------------------------------------------

// Whatever makes a step of the save fail, nothing of it takes effect: here the
// user's file refuses the settings row, the last step.
TEST_F(StoredDataTest, FailingSaveKeepsTheStoredRowsAndTellsTheUser) {
    StoreUserDatabase();
    Sql(db_,
        "CREATE TRIGGER refuse BEFORE INSERT ON system BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON system BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    StartAndQuit();

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "The settings and accounts cannot be saved: refused.\n\n"
                              "The ones saved before are kept unchanged.");
    EXPECT_EQ(boxes_[0].caption, "ERROR");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    ExpectIntact(db_);
}

// ---- files that cannot be used ---------------------------------------------

struct DamageCase {
    const char* name;
    // Damages the user's file at path (which holds kNobodyRows).
    std::function<void(const std::string& path)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFileTest : public StoredDataTest, public ::testing::WithParamInterface<DamageCase> {};

// The damaged file is kept byte for byte under a new name, the user is told
// once where it is, and the program runs on a fresh database that stores.
TEST_P(DamagedFileTest, IsKeptAsideAndTheProgramRunsOnAFreshDatabase) {
    StoreUserDatabase();
    ASSERT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    GetParam().damage(db_);
    struct stat st {};
    ASSERT_EQ(lstat(db_.c_str(), &st), 0);
    const bool folder = S_ISDIR(st.st_mode);
    const std::string before = folder ? ReadFile(db_ + "/inside") : ReadFile(db_);

    StartAndQuit();

    // One file set aside, named with the time stamp.
    std::vector<std::string> entries = FolderEntries(dir_);
    ASSERT_EQ(entries.size(), 4u) << ::testing::PrintToString(entries);
    EXPECT_EQ(entries[0], "qmx1.dat");
    EXPECT_EQ(entries[1], "qmx2.dat");
    EXPECT_EQ(entries[2], "qmx3.dat");
    const std::string aside = dir_ + "/" + entries[3];
    EXPECT_TRUE(
        QString::fromStdString(entries[3]).contains(QRegularExpression("^qmx3\\.dat\\.\\d{8}-\\d{6}$")))
        << entries[3];
    EXPECT_EQ(folder ? ReadFile(aside + "/inside") : ReadFile(aside), before);

    ASSERT_EQ(boxes_.size(), 1u);
    const QString text = boxes_[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The database file %1 cannot be used: ").arg(db_.c_str())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("It has been kept unchanged as %1. The program goes on with a new database.")
            .arg(aside.c_str())))
        << text.toStdString();
    EXPECT_EQ(boxes_[0].caption, "ERROR");

    // The fresh database works: the template's settings were loaded and saved.
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    EXPECT_TRUE(Rows(db_, kAccountColumns).empty());
    ExpectIntact(db_);

    // The next start finds nothing wrong.
    boxes_.clear();
    StartAndQuit();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(FolderEntries(dir_).size(), 4u);
}

void Truncate(const std::string& path, off_t size) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(DamageCase{"Garbage",
                                 [](const std::string& p) { WriteFile(p, std::string(4096, 'z')); }},
                      // A first start on a full disk left the template cut after one page.
                      DamageCase{"TruncatedToOnePage", [](const std::string& p) { Truncate(p, 1024); }},
                      DamageCase{"TruncatedMidPage", [](const std::string& p) { Truncate(p, 3000); }},
                      DamageCase{"Empty", [](const std::string& p) { Truncate(p, 0); }},
                      DamageCase{"HeaderDestroyed",
                                 [](const std::string& p) {
                                     std::string bytes = ReadFile(p);
                                     bytes.replace(0, 16, "not sqlite here!");
                                     WriteFile(p, bytes);
                                 }},
                      // Unreadable, as root too: a folder stands where the file should be.
                      DamageCase{"FolderInItsPlace",
                                 [](const std::string& p) {
                                     ASSERT_EQ(unlink(p.c_str()), 0);
                                     ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
                                     WriteFile(p + "/inside", "the user's things");
                                 }},
                      DamageCase{"OtherProgramsDatabase",
                                 [](const std::string& p) {
                                     ASSERT_EQ(unlink(p.c_str()), 0);
                                     Sql(p,
                                         "CREATE TABLE notes (text); insert into notes values('keep me');");
                                 }}),
    [](const ::testing::TestParamInfo<DamageCase>& p) { return p.param.name; });

// A file the user cannot read: left by a run as root (0600, owned by root) in
// the user's own folder. Tests run as root, whom no permission stops, so the
// cycle runs in a child that has dropped to the user "nobody".
TEST_F(StoredDataTest, UnreadableFileIsKeptAsideAndTheProgramRunsOnAFreshDatabase) {
    StoreUserDatabase();
    PrepareUserFiles();
    const std::string before = ReadFile(db_);
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(tempDir_.c_str(), 0755), 0);
        ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(db_.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(db_.c_str(), 0600), 0);
    } else {
        // Run as a user, the file mode alone shuts the user out.
        ASSERT_EQ(chmod(db_.c_str(), 0), 0);
    }

    const std::string shown = InChild([this] {
        if (!BecomeNobody())
            return std::string("cannot drop to nobody");
        if (open(db_.c_str(), O_RDONLY) >= 0)
            return std::string("the file is readable");
        StartAndQuit();
        return ShownText();
    });
    chmod(db_.c_str(), 0600);

    const std::vector<std::string> entries = FolderEntries(dir_);
    ASSERT_EQ(entries.size(), 4u) << shown;
    const std::string aside = dir_ + "/" + entries[3];
    EXPECT_EQ(shown, "The database file " + db_ +
                         " cannot be used: unable to open database file (Permission " +
                         "denied).\n\nIt has been kept unchanged as " + aside +
                         ". The program goes on with a new database.\n--\n");
    chmod(aside.c_str(), 0600);
    EXPECT_EQ(ReadFile(aside), before);
    EXPECT_EQ(Rows(aside, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(aside, kSystemColumns), kNobodySystem);
    ExpectIntact(aside);
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    ExpectIntact(db_);
}

// ---- a full or read-only disk ------------------------------------------------

// The full disk as told at a start whose skin archive could not be written:
// the window cannot be built and the start ends with "Missing skin data..",
// so nothing promises a run.
QString FullDiskWithoutSkin(const std::string& dir) {
    return QStringLiteral("The folder %1 cannot be written: No space left on device.").arg(dir.c_str());
}

size_t Pages(size_t bytes) {
    return (bytes + 4095) / 4096 * 4096;
}

// First start with room for the ring tone and the database but not for the
// skin archive: the skin is not left behind in part, and the full disk is
// reported once. With room again, the next start completes.
TEST_F(OwnDiskTest, FirstStartLeavesNoPartialFileAndTheNextStartCompletes) {
    const size_t ring = Carried("qmx1.dat").size();
    const size_t database = Carried("qmx3.dat").size();
    const size_t skin = Carried("qmx2.dat").size();
    ASSERT_GT(skin, 8192u);
    Mount(Pages(ring) + Pages(database) + Pages(skin / 2));

    StartAndQuit();

    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx3.dat"}));
    EXPECT_EQ(ReadFile(dir_ + "/qmx1.dat"), Carried("qmx1.dat"));
    ASSERT_EQ(BoxTexts(), std::vector<QString>{FullDiskWithoutSkin(dir_)});
    ExpectIntact(db_);

    Mount(4 << 20, MS_REMOUNT);
    boxes_.clear();
    StartAndQuit();
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_EQ(ReadFile(dir_ + "/qmx2.dat"), Carried("qmx2.dat"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Rows(db_, kSystemColumns), TemplateSystem());
    ExpectIntact(db_);
}

// No room at all: nothing is written, in part or whole, and the full disk is
// told once. Without its skin archive the program cannot come up, so no
// message says that it runs, not before its window is built, nor after.
TEST_F(OwnDiskTest, FirstStartOnAFullDiskWritesNothing) {
    Mount(64 << 10);
    Fill();

    StartAndQuit();

    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"filler"});
    EXPECT_EQ(BoxTexts(), std::vector<QString>{FullDiskWithoutSkin(dir_)});
    EXPECT_EQ(ShownText().find("runs"), std::string::npos) << ShownText();

    ASSERT_EQ(unlink((dir_ + "/filler").c_str()), 0);
    Mount(4 << 20, MS_REMOUNT);
    boxes_.clear();
    StartAndQuit();
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_TRUE(boxes_.empty());
    ExpectIntact(db_);
}

// The disk fills up while the program runs: the quit save cannot be written,
// and what was stored before stays as it was.
TEST_F(OwnDiskTest, SaveOnAFullDiskKeepsTheStoredRows) {
    Mount(1 << 20);
    PrepareUserFiles();
    StoreUserDatabase();
    ASSERT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    boxes_.clear();

    g_settings = SystemSettings{};
    g_accounts = {};
    OpenDatabase();
    LoadSettings();
    Fill();
    g_settings.snd_rx_level = 99;
    g_accounts[0] = {.reg_srv = "10.0.0.9:5060", .reg_user = "809"};
    EXPECT_FALSE(SaveSettingsAndAccounts());
    sqlite3_close(g_db);
    g_db = nullptr;

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "The settings and accounts cannot be saved: database or disk is full.\n\n"
                              "The ones saved before are kept unchanged.");
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
    ExpectIntact(db_);

    // With room again the next cycle stores what it loaded.
    ASSERT_EQ(unlink((dir_ + "/filler").c_str()), 0);
    boxes_.clear();
    StartAndQuit();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Rows(db_, kAccountColumns), kNobodyAccounts);
    EXPECT_EQ(Rows(db_, kSystemColumns), kNobodySystem);
}

// A damaged file on a disk that has become read-only cannot be set aside:
// it is left exactly as it is, and one message tells of both.
TEST_F(OwnDiskTest, DamagedFileThatCannotBeMovedIsLeftInPlace) {
    Mount(1 << 20);
    PrepareUserFiles();
    WriteFile(db_, std::string(4096, 'z'));
    Mount(1 << 20, MS_REMOUNT | MS_RDONLY);
    boxes_.clear();

    StartAndQuit();

    EXPECT_EQ(ReadFile(db_), std::string(4096, 'z'));
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"qmx1.dat", "qmx2.dat", "qmx3.dat"}));
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{
                  QStringLiteral("The database file %1 cannot be used: file is not a database.\n\n"
                                 "It has been left as it is. The folder %2 cannot be written: Read-only "
                                 "file system.\n\nThe program runs, but it stores nothing: settings, "
                                 "accounts, calls and contacts of this session will not be kept.")
                      .arg(db_.c_str(), dir_.c_str())});
}

} // namespace
