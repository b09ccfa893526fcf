#include "database.h"

#include "folders.h"
#include "lookup_indexes.h"
#include "message_box.h"
#include "text_helpers.h"

#include <climits>
#include <cstring>
#include <sqlite3.h>

sqlite3* g_db = nullptr;

namespace {

// The connection's own mutex (recursive in serialized mode): holding it keeps
// a step and the read of its row id together against every other user.
class ConnectionLock {
public:
    ConnectionLock() : mutex_(sqlite3_db_mutex(g_db)) { sqlite3_mutex_enter(mutex_); }
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

sqlite3_stmt* Prepare(const char* sql, std::initializer_list<DbValue> params) {
    if (!g_db)
        return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(g_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    int index = 1;
    for (const DbValue& value : params) {
        int rc;
        if (const auto* number = std::get_if<long long>(&value))
            rc = sqlite3_bind_int64(stmt, index, *number);
        else {
            const std::string& text = std::get<std::string>(value);
            rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        ++index;
    }
    return stmt;
}

bool StepToEnd(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

} // namespace

void OpenDatabase() {
    const std::string path = AnsiToUtf8(UserFilePath("qmx3.dat"));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        g_db = nullptr;
        ShowMessageBox(nullptr, QStringLiteral("Missing config data!"), QStringLiteral("ERROR"),
                       MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    g_db = db;
    AddLookupIndexes(g_db);
}

int AtoiReading(const char* text) {
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int DbRow::ColumnIndex(const char* column) const {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        if (name && std::strcmp(name, column) == 0)
            return i;
    }
    return -1;
}

bool DbRow::ReadInt(const char* column, int& value) const {
    const int i = ColumnIndex(column);
    if (i < 0)
        return false;
    value = AtoiReading(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)));
    return true;
}

bool DbRow::ReadText(const char* column, std::string& value) const {
    const int i = ColumnIndex(column);
    if (i < 0)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    value.assign(text ? text : "", text ? static_cast<size_t>(sqlite3_column_bytes(stmt_, i)) : 0);
    return true;
}

int DbQuery(const char* sql, std::initializer_list<DbValue> params,
            const std::function<void(const DbRow&)>& onRow) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return 0;
    int rows = 0;
    const DbRow row(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        if (onRow)
            onRow(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

bool DbExec(const char* sql, std::initializer_list<DbValue> params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return false;
    const bool ok = StepToEnd(stmt);
    sqlite3_finalize(stmt);
    return ok;
}

long long DbInsert(const char* sql, std::initializer_list<DbValue> params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return -1;
    long long id = -1;
    {
        const ConnectionLock lock;
        if (StepToEnd(stmt) && sqlite3_changes(g_db) > 0)
            id = sqlite3_last_insert_rowid(g_db);
    }
    sqlite3_finalize(stmt);
    return id;
}
