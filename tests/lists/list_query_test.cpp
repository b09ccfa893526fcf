// The history and address book lookups return what the original statements
// return: every row, name and order. The original statements join each
// history number with every contact through an OR that no index can serve;
// they run here verbatim on the database as the template ships it, the
// lookups with the index the program adds when it opens the database.
#include "carried_files.h"
#include "contact_query.h"
#include "database.h"
#include "history_query.h"
#include "lookup_indexes.h"
#include "temp_data_home.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Text = std::optional<std::string>;
using Row = std::vector<Text>;

Text Column(sqlite3_stmt* stmt, int i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
}

// Rows of a statement run as it stands, every column as text or NULL.
std::vector<Row> RunRaw(const std::string& sql, const std::optional<std::string>& bound = std::nullopt) {
    std::vector<Row> rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(g_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(g_db);
    if (bound)
        sqlite3_bind_text(stmt, 1, bound->c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            row.push_back(Column(stmt, i));
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

// What a window reads of a row: each column by name, NULL as empty text.
Row Read(const DbRow& row, const std::vector<const char*>& columns) {
    Row out;
    for (const char* column : columns) {
        std::string text;
        EXPECT_TRUE(row.ReadText(column, text)) << column;
        out.push_back(text);
    }
    return out;
}

std::vector<Row> AsRead(std::vector<Row> rows) {
    for (Row& row : rows)
        for (Text& cell : row)
            cell = cell.value_or("");
    return rows;
}

std::string Show(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& row : rows) {
        out += "\n  ";
        for (const Text& cell : row)
            out += (cell ? "'" + *cell + "'" : std::string("NULL")) + " ";
    }
    return out;
}

const std::string kLongNumber = "1234567890123456789012345678901"; // 31 digits

class ListQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        PrepareUserFiles();
        OpenDatabase();
        ASSERT_NE(g_db, nullptr);
        StoreTrickyRows();
    }
    void TearDown() override {
        sqlite3_close(g_db);
        g_db = nullptr;
    }

    static void Contact(const Text& name, const std::string& phone, int type) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(g_db, "insert into addr(name,phone,type) values(?,?,?)", -1, &stmt, nullptr);
        if (name)
            sqlite3_bind_text(stmt, 1, name->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, phone.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, type);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }

    static void Call(int type, int answered, const std::string& number, const std::string& time) {
        DbInsert("insert into history(type,answered,length,number,time) values(?,?,?,?,?)",
                 {static_cast<long long>(type), static_cast<long long>(answered),
                  std::to_string(answered * 17), number, time});
    }

    // Contacts sharing names (also NULL and names that differ only in case),
    // contacts sharing a phone, phones that are the tail of others, an empty
    // phone and LIKE wildcards; calls through the "*9" outside line, with one,
    // two and three extra leading characters, to numbers nobody stored and
    // beyond the 30 characters the lookup compares.
    static void StoreTrickyRows() {
        Contact("Ann", "123", 1);
        Contact("Bob", "*9123", 2);
        Contact("Ann", "555", 2);
        Contact("Cat", "9123", 2);
        Contact(std::nullopt, "777", 1);
        Contact("Dup", "", 2);
        Contact("Eve", "123", 2);
        Contact("Zed", "400", 1);
        Contact("Amy", "401", 1);
        Contact(std::nullopt, "778", 2);
        Contact("b", "9", 1);
        Contact("a", "9", 1);
        Contact("c", "9", 1);
        Contact("Ann", "556", 1);
        Contact("ann", "1", 1);
        Contact("O'x", "%_", 2);
        Contact("Long", kLongNumber, 2);
        Contact("张三", "13800138000", 2);
        Contact("张三", "13900139000", 2);
        const struct {
            const char* number;
            const char* time;
        } calls[] = {
            {"123", "2024-01-01 08:00:00"},
            {"*9123", "2024-01-02 08:00:00"},
            {"9123", "2024-01-03 08:00:00"},
            {"x*9123", "2024-01-01 08:00:00"},
            {"555", "2024-01-05 08:00:00"},
            {"", "2024-01-02 08:00:00"},
            {"5", "2024-01-03 08:00:00"},
            {"777", "2024-01-04 08:00:00"},
            {"*9777", "2024-01-05 08:00:00"},
            {"000", "2024-01-01 08:00:00"},
            {"*9555", "2024-01-02 08:00:00"},
            {"**9123", "2024-01-03 08:00:00"},
            {"*9401", "2024-01-04 08:00:00"},
            {"*9400", "2024-01-05 08:00:00"},
            {"556", "2024-01-05 08:00:00"},
            {"*9778", "2024-01-01 08:00:00"},
            {"*913800138000", "2024-02-01 09:00:00"},
            {"13800138000", "2024-01-01 09:00:00"},
            {"*91", "2024-01-03 08:00:00"},
            {"12", "2024-01-04 08:00:00"},
        };
        int i = 0;
        for (const auto& call : calls) {
            Call(1 + i % 2, i % 4, call.number, call.time);
            ++i;
        }
        Call(1, 1, kLongNumber, "2024-03-01 08:00:00");
        Call(2, 1, "9" + kLongNumber, "2024-03-02 08:00:00");
        Call(2, 0, "*9" + kLongNumber, "2024-03-03 08:00:00");
    }

    // The database as the template ships it, for the original statements.
    static void WithoutLookupIndexes() {
        ASSERT_EQ(sqlite3_exec(g_db, "drop index addr_phone", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    TempDataHome home_;
};

TEST_F(ListQueryTest, TheLookupIndexComesWithTheDatabase) {
    const auto indexes = RunRaw("select name from sqlite_master where type='index' and tbl_name='addr'");
    EXPECT_EQ(indexes, (std::vector<Row>{{"addr_phone"}}));
    // Opening it again leaves it as it is.
    AddLookupIndexes(g_db);
    EXPECT_EQ(RunRaw("select count(*) from sqlite_master where type='index'"), (std::vector<Row>{{"1"}}));
}

TEST_F(ListQueryTest, HistoryRowsMatchTheJoinWithOr) {
    const std::string select =
        "select history.id as id,history.type as type,answered,length,number,time,name "
        "from history left join addr on history.number=addr.phone or "
        "phone=substr(number,2,30) or phone=substr(number,3,30) ";
    const struct {
        HistoryCategory category;
        std::string where;
    } cases[] = {
        {HistoryCategory::All, ""},
        {HistoryCategory::Dialed, "where history.type='1' "},
        {HistoryCategory::Missed, "where history.type='2' and answered!='1' "},
        {HistoryCategory::Answered, "where history.type='2' and answered='1' "},
    };
    WithoutLookupIndexes();
    std::vector<std::vector<Row>> expected;
    for (const auto& c : cases)
        expected.push_back(AsRead(RunRaw(select + c.where + "order by history.id desc")));
    AddLookupIndexes(g_db);

    size_t total = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].category));
        std::vector<Row> rows;
        const int count = QueryHistory(cases[i].category, [&rows](const DbRow& row) {
            rows.push_back(Read(row, {"id", "type", "answered", "length", "number", "time", "name"}));
        });
        EXPECT_EQ(count, static_cast<int>(rows.size()));
        EXPECT_EQ(rows, expected[i]) << "lookup:" << Show(rows) << "\njoin:" << Show(expected[i]);
        total += rows.size();
    }
    // The fixture holds what it says: calls listed twice, calls with no name.
    EXPECT_GT(expected[0].size(), 23u);
    EXPECT_EQ(total, 2 * expected[0].size());
}

// The address book statement groups its join by name, and SQLite leaves open
// which joined row stands for a group. The rule the program keeps is that of
// the database library it was first built with: the last row the join visits
// (contacts in id order, each with its calls in id order), groups in name
// order, and a stable sort after it. The join and the filter run here as the
// statement has them; the grouping and the order follow that rule.
std::vector<Row> ContactsByTheJoinWithOr(int sort, const std::optional<std::string>& like) {
    std::string sql = "select addr.id as id,name,phone,addr.type as type,time from addr left join history "
                      "on phone=number or phone=substr(number,2,30) or phone=substr(number,3,30) ";
    if (like)
        sql += "where phone like ?1 escape '\\' or name like ?1 escape '\\' ";
    sql += "order by addr.id,history.id";
    std::map<Text, Row> groups;
    for (const Row& row : RunRaw(sql, like))
        groups[row[1]] = row;
    std::vector<Row> rows;
    for (const auto& [name, row] : groups)
        rows.push_back(row);
    const auto descending = [](size_t column, bool number) {
        return [column, number](const Row& a, const Row& b) {
            if (number)
                return std::stoll(*a[column]) > std::stoll(*b[column]);
            return a[column] > b[column]; // NULL sorts lowest
        };
    };
    if (sort == kContactsById)
        std::stable_sort(rows.begin(), rows.end(), descending(0, true));
    else if (sort == kContactsByName)
        std::stable_sort(rows.begin(), rows.end(), descending(1, false));
    else if (sort == kContactsByNumber)
        std::stable_sort(rows.begin(), rows.end(), descending(2, false));
    else if (sort == kContactsByLastCall)
        std::stable_sort(rows.begin(), rows.end(), descending(4, false));
    return AsRead(rows);
}

TEST_F(ListQueryTest, ContactRowsMatchTheJoinWithOr) {
    const std::optional<QString> filters[] = {std::nullopt, QString(), "1", "n",  "9",
                                              "%",          "_",       "'", "张", "nobody"};
    WithoutLookupIndexes();
    std::vector<std::vector<Row>> expected;
    for (const auto& filter : filters) {
        std::optional<std::string> like;
        if (filter) {
            // The lookup's escaping of LIKE's own characters.
            std::string text = filter->toStdString(), pattern = "%";
            for (char c : text) {
                if (c == '%' || c == '_' || c == '\\')
                    pattern += '\\';
                pattern += c;
            }
            like = pattern + "%";
        }
        for (int sort = 0; sort <= 4; ++sort)
            expected.push_back(ContactsByTheJoinWithOr(sort, like));
    }
    AddLookupIndexes(g_db);

    size_t next = 0;
    for (const auto& filter : filters) {
        for (int sort = 0; sort <= 4; ++sort) {
            SCOPED_TRACE("filter " + (filter ? "'" + filter->toStdString() + "'" : std::string("none")) +
                         ", sort " + std::to_string(sort));
            std::vector<Row> rows;
            QueryContacts(sort, filter, [&rows](const DbRow& row) {
                rows.push_back(Read(row, {"id", "name", "phone", "type", "time"}));
            });
            EXPECT_EQ(rows, expected[next]) << "lookup:" << Show(rows) << "\njoin:" << Show(expected[next]);
            ++next;
        }
    }
    // One row per name, NULL included: the newest "Ann" with its own last call.
    const std::vector<Row>& all = expected[0];
    EXPECT_EQ(all.size(), 15u);
    EXPECT_EQ(all[4], (Row{"14", "Ann", "556", "1", "2024-01-05 08:00:00"}));
    EXPECT_TRUE(expected[5 * 9].empty()); // "nobody"
}

} // namespace
