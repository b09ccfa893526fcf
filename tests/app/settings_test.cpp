/*
 * Tests that settings and account rows are read from and written to a real database file.
 * SettingsTest finds the program folders first, because g_programDir is the expected recordings
 * folder. It writes the file through a sqlite connection of its own, then opens it into g_db,
 * either through OpenDatabase or, for layouts the program did not write, through a raw
 * sqlite3_open. It then calls LoadSettings. The cases cover reading by column name, defaults for
 * missing, empty or zero values, atoi-style parsing, round trips of awkward text, and the order
 * and limit of account rows.
 */
#include "app_test_env.h"

#include "account_rows.h"
#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "settings.h"
#include "settings_store.h"

#include <sqlite3.h>

namespace {

// The program's layout. The inserts below give values by position, so for system the order is
// rcd_path, first_run, local_rtp_port_start, local_sip_port, log_level, microphone_dev, rtp_red,
// snd_rx_level, snd_tx_level, speaker_dev. For account it is is_default, is_enable, reg_pwd,
// reg_timeout, reg_user, reg_srv.
const char* const kSystemTable = "CREATE TABLE system (rcd_path TEXT, first_run , local_rtp_port_start TEXT, "
                                 "local_sip_port TEXT, log_level "
                                 "NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, snd_rx_level NUMERIC, "
                                 "snd_tx_level NUMERIC, speaker_dev "
                                 "NUMERIC);"
                                 "CREATE TABLE account (is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, "
                                 "reg_timeout TEXT, reg_user TEXT, "
                                 "reg_srv TEXT);";

class SettingsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Must run before any test, since the loaded rcd_path is compared with g_programDir.
        FindProgramFolders();
        ASSERT_FALSE(g_programDir.empty());
    }

    std::string DbPath() const { return UserFilePath("qmx3.dat"); }

    // Runs SQL on the database file through a connection of the test's own.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        // An ASSERT here only leaves this helper; the test goes on to the next call. The
        // connection is closed at the end of every call, so no connection of the test is open when
        // the program opens the file.
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // One value per row, "a|b|c" for several columns.
    std::vector<std::string> Query(const std::string& sql) {
        sqlite3* db = nullptr;
        // EXPECT and not ASSERT, because ASSERT macros can only be used in functions returning
        // void.
        EXPECT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
        std::vector<std::string> out = QueryRows(db, sql);
        sqlite3_close(db);
        return out;
    }

    // A layout the program never wrote (a column it does not have) is not
    // opened as its own (see the tests of foreign databases); its rows are
    // then read through a connection opened here, by the same reading rules.
    void StartWith(const std::string& sql, bool programLayout = true) {
        // The SQL runs before any program connection exists, so the program sees the finished file
        // as a later start would.
        Sql(sql);
        if (programLayout)
            OpenDatabase();
        else
            ASSERT_EQ(sqlite3_open(DbPath().c_str(), &g_db), SQLITE_OK);
        ASSERT_NE(g_db, nullptr);
        LoadSettings();
    }
};

// The carried template gives port 8060, RTP start 20000, both levels 30 and redundancy on. It also
// gives empty device names and, for recordings, the program folder.
TEST_F(SettingsTest, TemplateRowLoadsWithProgramFolderForRecordings) {
    ExtractResourceFile(DbPath(), CarriedResource::TemplateDatabase, false);
    OpenDatabase();
    LoadSettings();
    EXPECT_EQ(g_settings.local_sip_port, 8060);
    EXPECT_EQ(g_settings.local_rtp_port_start, 20000);
    EXPECT_EQ(g_settings.snd_tx_level, 30);
    EXPECT_EQ(g_settings.snd_rx_level, 30);
    EXPECT_EQ(g_settings.log_level, 0);
    EXPECT_TRUE(g_settings.rtp_red);
    EXPECT_FALSE(g_settings.first_run);
    EXPECT_EQ(g_settings.microphone_dev, "");
    EXPECT_EQ(g_settings.speaker_dev, "");
    EXPECT_EQ(g_settings.rcd_path, g_programDir);
}

// Expected values after loading. programLayout is false for tables whose columns differ from
// kSystemTable.
struct LoadCase {
    const char* name;
    std::string sql; // run on an empty database file
    uint16_t sip, rtp;
    uint8_t tx, rx, log;
    bool red;
    std::string mic;
    bool programLayout = true;
};

// Makes gtest print a failing case by its name rather than by its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsLoadTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, LoadsByColumnNameWithDefaults) {
    const LoadCase& c = GetParam();
    StartWith(c.sql, c.programLayout);
    EXPECT_EQ(g_settings.local_sip_port, c.sip);
    EXPECT_EQ(g_settings.local_rtp_port_start, c.rtp);
    EXPECT_EQ(g_settings.snd_tx_level, c.tx);
    EXPECT_EQ(g_settings.snd_rx_level, c.rx);
    EXPECT_EQ(g_settings.log_level, c.log);
    EXPECT_EQ(g_settings.rtp_red, c.red);
    EXPECT_EQ(g_settings.microphone_dev, c.mic);
    EXPECT_EQ(g_settings.rcd_path, g_programDir);
    // No case, not even a missing row or missing columns, shows a message.
    EXPECT_TRUE(boxes_.empty());
}

// Fills rcd_path '', first_run '0' and local_rtp_port_start '21000'. Each case appends, in order,
// local_sip_port, log_level, microphone_dev, rtp_red, snd_rx_level, snd_tx_level and speaker_dev.
const std::string kInsert = "insert into system values('', '0', '21000', ";

// Traces: a port of '0' or '' gives 8060 or 20000, and levels of 0 give 30, so zero counts as
// unset. rtp_red 5 reads as on. In AtoiReading, ' 5070abc' gives 5070, '3x' gives 3, '7 ' gives 7,
// and 'x' has no digits, so it gives 0 and redundancy is off. When the rtp_red column or the whole
// row is absent, redundancy reads as off, unlike the template. The lambda uses each name as the
// test's suffix, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"ZeroPort", kSystemTable + kInsert + "'0', 2, 'mic', 1, 40, 50, 'spk')", 8060, 21000, 50, 40,
                 2, true, "mic"},
        LoadCase{"EmptyPorts",
                 std::string(kSystemTable) +
                     "insert into system values('', '0', '', '', 0, '', 1, 40, 50, '')",
                 8060, 20000, 50, 40, 0, true, ""},
        LoadCase{"ZeroLevels", kSystemTable + kInsert + "'5060', 0, '', 1, 0, 0, '')", 5060, 21000, 30, 30, 0,
                 true, ""},
        LoadCase{"RedundancyFiveIsOn", kSystemTable + kInsert + "'5060', 0, '', 5, 30, 30, '')", 5060, 21000,
                 30, 30, 0, true, ""},
        LoadCase{"AtoiReading", kSystemTable + kInsert + "' 5070abc', '3x', '', 'x', '7 ', 30, '')", 5070,
                 21000, 30, 7, 3, false, ""},
        LoadCase{"ReorderedAndExtraColumns",
                 "CREATE TABLE system (extra TEXT, speaker_dev, snd_tx_level, snd_rx_level, rtp_red, "
                 "microphone_dev, log_level, local_sip_port, local_rtp_port_start, first_run, rcd_path);"
                 "insert into system values('zz', 'spk', 50, 40, 1, 'mic', 2, '5060', '21000', '0', '')",
                 5060, 21000, 50, 40, 2, true, "mic", false},
        LoadCase{"MissingColumns",
                 "CREATE TABLE system (local_sip_port TEXT, microphone_dev);"
                 "insert into system values('5060', 'mic')",
                 5060, 20000, 30, 30, 0, false, "mic"},
        LoadCase{"MissingRow", kSystemTable, 8060, 20000, 30, 30, 0, false, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

// quote() shows the storage class of each value. The ports go back as text ('8060', '20000'), the
// levels and log level as numbers, rtp_red 5 as 1, first_run as text '0', and the empty rcd_path
// as the program folder.
TEST_F(SettingsTest, DefaultsAreSavedBackAsTheTemplateStoresThem) {
    StartWith(std::string(kSystemTable) + "insert into system values('', '0', '', '0', 0, '', 5, 0, 0, '')");
    SaveSettingsAndAccounts();
    EXPECT_EQ(
        Query(
            "select quote(local_sip_port), quote(local_rtp_port_start), quote(snd_tx_level), "
            "quote(snd_rx_level), quote(log_level), quote(rtp_red), quote(first_run), rcd_path from system"),
        std::vector<std::string>{"'8060'|'20000'|30|30|0|1|'0'|" + g_programDir});
}

// The string mixes a quote, a backslash, percent signs, printf conversions and SQL text. Each
// field must come back byte for byte, so building SQL or a format string out of these values would
// make the test fail.
TEST_F(SettingsTest, QuoteBackslashAndPercentSurviveSaveAndLoadInEveryTextField) {
    StartWith(kSystemTable);
    const std::string nasty = "it's \\ 100% \"x\" %s %d '; drop table account; --";
    g_settings.microphone_dev = "mic " + nasty;
    g_settings.speaker_dev = "spk " + nasty;
    g_settings.rcd_path = "/rec/" + nasty;
    // Only slot 0 is filled, and exactly one row is read back, so empty slots are not stored.
    AccountRecord& a = g_accounts[0];
    a.reg_srv = "srv " + nasty;
    a.reg_user = "user " + nasty;
    a.display_user = a.reg_user;
    a.reg_pwd = "pwd " + nasty;
    a.reg_timeout = "3'%\\";
    a.is_enable = true;
    SaveSettingsAndAccounts();

    const SystemSettings saved = g_settings;
    // Settings are reset before reloading, so the comparisons test the file and not memory.
    g_settings = SystemSettings{};
    LoadSettings();
    EXPECT_EQ(g_settings.microphone_dev, saved.microphone_dev);
    EXPECT_EQ(g_settings.speaker_dev, saved.speaker_dev);
    EXPECT_EQ(g_settings.rcd_path, saved.rcd_path);

    const std::vector<AccountRow> rows = ReadAccountRows(kAccountSlots);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].reg_srv, a.reg_srv);
    EXPECT_EQ(rows[0].reg_user, a.reg_user);
    EXPECT_EQ(rows[0].reg_pwd, a.reg_pwd);
    EXPECT_EQ(rows[0].reg_timeout, a.reg_timeout);
    EXPECT_TRUE(rows[0].is_enable);
    EXPECT_FALSE(rows[0].is_default);
}

// The account row already in the file is replaced and not appended to: only two rows remain.
TEST_F(SettingsTest, QuitWithSlotsOneAndThreeWritesTwoRowsInSlotOrder) {
    StartWith(std::string(kSystemTable) + "insert into account values(1, 1, 'old', '60', 'old', 'old:1')");
    // display_user differs from reg_user, and the stored reg_user is "801", so display_user is not
    // what is saved.
    g_accounts[0] = {.reg_srv = "10.0.0.1:5060",
                     .display_user = "shown",
                     .reg_user = "801",
                     .reg_pwd = "p1",
                     .reg_timeout = "300",
                     .is_enable = true,
                     .is_default = false};
    g_accounts[2] = {.reg_srv = "10.0.0.3:5060",
                     .display_user = "803",
                     .reg_user = "803",
                     .reg_pwd = "p3",
                     .reg_timeout = "60",
                     .is_enable = false,
                     .is_default = true};
    SaveSettingsAndAccounts();

    // Slots 0 and 2 are saved in slot order, with the empty slot 1 skipped. The booleans are
    // stored as the numbers 1 and 0.
    EXPECT_EQ(Query("select reg_srv, reg_user, reg_pwd, reg_timeout, quote(is_enable), quote(is_default) "
                    "from account"),
              (std::vector<std::string>{"10.0.0.1:5060|801|p1|300|1|0", "10.0.0.3:5060|803|p3|60|0|1"}));

    // The next start reads them back into the first two rows.
    const std::vector<AccountRow> rows = ReadAccountRows(kAccountSlots);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].reg_user, "801");
    EXPECT_EQ(rows[1].reg_user, "803");
    EXPECT_TRUE(rows[1].is_default);
}

// The table has an extra column and no reg_pwd or reg_timeout, so it is read through a raw
// connection. is_enable 7 and is_default '2' both read as true. The limit of 3 drops the fourth
// row.
TEST_F(SettingsTest, AccountRowsAreReadByColumnNameUpToTheLimit) {
    StartWith("CREATE TABLE account (extra, reg_srv, is_enable, reg_user, is_default);"
              "insert into account values('x', 'a:1', 7, '1', '2');"
              "insert into account values('x', 'b:2', 0, '2', 0);"
              "insert into account values('x', 'c:3', 'no', '3', 1);"
              "insert into account values('x', 'd:4', 1, '4', 1);",
              false);
    const std::vector<AccountRow> rows = ReadAccountRows(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reg_srv, "a:1");
    EXPECT_TRUE(rows[0].is_enable);
    EXPECT_TRUE(rows[0].is_default);
    EXPECT_FALSE(rows[1].is_enable);
    EXPECT_FALSE(rows[2].is_enable); // no digits reads as 0
    EXPECT_EQ(rows[2].reg_user, "3");
    EXPECT_EQ(rows[2].reg_pwd, ""); // absent column
}

} // namespace
