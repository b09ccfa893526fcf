/*
 * Tests the database layer on a fresh copy of the template database, which the fixture extracts to
 * qmx3.dat and opens before each test. One test writes history rows from two threads at once and
 * checks that each returned id leads to the row that thread wrote. Another checks that DbInsert
 * gives -1 when the insert fails or adds no row, and the last checks how DbRow reads numbers, NULL
 * and absent columns.
 */
#include "app_test_env.h"

#include "carried_files.h"
#include "database.h"
#include "folders.h"

#include <map>
#include <sqlite3.h>
#include <thread>

namespace {

class DatabaseTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        FindProgramFolders();
        ExtractResourceFile(UserFilePath("qmx3.dat"), CarriedResource::TemplateDatabase, false);
        OpenDatabase();
        ASSERT_NE(g_db, nullptr);
    }
};

// History rows are inserted from the SIP worker and the UI thread at once;
// each must get back the id of its own row.
TEST_F(DatabaseTest, InsertsFromTwoThreadsEachGetTheirOwnRowId) {
    constexpr int kRows = 300;
    // There is one map per thread, keyed by returned id, so a repeated id within a thread
    // collapses two entries and fails the size check below.
    std::map<long long, std::string> ids[2];
    auto insertRows = [&ids](int thread) {
        for (int i = 0; i < kRows; ++i) {
            const std::string number = std::to_string(thread) + "-" + std::to_string(i);
            const long long id = DbInsert("insert into history(type,number,time,length,answered) values(?, "
                                          "?, datetime('now','localtime'), "
                                          "'0', 0)",
                                          {1LL, number});
            // Each thread writes only its own map, so the maps need no lock.
            ids[thread][id] = number;
            // Unrelated writes on the other connection user in between.
            DbExec("update history set answered = 2 where id = ?", {id});
        }
    };
    std::thread other(insertRows, 1);
    // The main thread is thread 0 and runs alongside thread 1.
    insertRows(0);
    other.join();

    int checked = 0;
    for (const auto& perThread : ids) {
        ASSERT_EQ(perThread.size(), static_cast<size_t>(kRows));
        for (const auto& [id, number] : perThread) {
            std::string stored;
            DbQuery("select * from history where id = ?", {id},
                    [&stored](const DbRow& row) { row.ReadText("number", stored); });
            ASSERT_EQ(stored, number) << "row " << id;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2 * kRows);
}

TEST_F(DatabaseTest, FailedInsertGivesNoRowId) {
    ASSERT_GT(DbInsert("insert into addr(name,phone,type) values(?, ?, ?)", {"a", "1", 1LL}), 0);
    EXPECT_EQ(DbInsert("insert into nosuchtable(x) values(?)", {1LL}), -1);
    // A select with "where 0" inserts nothing, so -1 here means that no row was added, even though
    // the statement did not fail.
    EXPECT_EQ(DbInsert("insert into addr(id,name) select 1, 'dup' where 0", {}), -1);
}

TEST_F(DatabaseTest, RowReadsNumbersTheWayAtoiDoesAndLeavesAbsentColumnsAlone) {
    struct Case {
        std::string text;
        int value;
    };
    // Parsing skips leading whitespace, takes an optional sign and stops at the first non-digit,
    // so "  -7x" gives -7 and "3.9" gives 3. A sign followed by a space, as in "- 1", gives 0, and
    // "99999999999" is expected to clamp to 2147483647.
    const Case cases[] = {{"42", 42}, {"  -7x", -7}, {"+15", 15},
                          {"", 0},    {"abc", 0},    {"99999999999", 2147483647},
                          {"3.9", 3}, {"\t8", 8},    {"- 1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The value 12345 is a sentinel that shows whether a read wrote to its target.
        int value = 12345;
        int untouched = 12345;
        std::string text = "keep";
        DbQuery("select ? as n", {c.text}, [&](const DbRow& row) {
            EXPECT_TRUE(row.ReadInt("n", value));
            EXPECT_FALSE(row.ReadInt("N", untouched)); // names are case-sensitive
            EXPECT_FALSE(row.ReadText("m", text));
        });
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(untouched, 12345);
        EXPECT_EQ(text, "keep");
    }
    int fromNull = 5;
    DbQuery("select null as n", {}, [&](const DbRow& row) { row.ReadInt("n", fromNull); });
    EXPECT_EQ(fromNull, 0);
}

} // namespace
