#include "database_layout.h"

#include "carried_data.h"
#include "folders.h"
#include "snapshot_vfs.h"

#include <QtGlobal>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

struct Column {
    std::string name;
    std::string type;
};

struct Table {
    std::string name;
    std::string createSql;
    std::vector<Column> columns;
};

std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? text : "";
}

// Every row's first columns as texts; the failing result code, SQLITE_DONE
// when all went well.
int RowsResult(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>& rows,
               int columns) {
    rows.clear();
    sqlite3_stmt* stmt = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < columns; ++i)
            row.push_back(Text(stmt, i));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rc;
}

bool Rows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>& rows, int columns) {
    return RowsResult(db, sql, rows, columns) == SQLITE_DONE;
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<Column> Columns(sqlite3* db, const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::vector<Column> columns;
    // table_info: cid, name, type, ...
    if (Rows(db, "PRAGMA table_info(" + Quoted(table) + ")", rows, 3))
        for (const auto& row : rows)
            columns.push_back({row[1], row[2]});
    return columns;
}

// The carried template is the one description of the layout: read it from an
// in-memory copy.
std::vector<Table> ReadTemplateTables() {
    std::vector<Table> tables;
    const QByteArray bytes = CarriedData("qmx3.dat");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return tables;
    }
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(bytes.size())));
    if (copy) {
        std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
        const auto size = static_cast<sqlite3_int64>(bytes.size());
        if (sqlite3_deserialize(db, "main", copy, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
            std::vector<std::vector<std::string>> rows;
            Rows(db, "select name, sql from sqlite_master where type = 'table' order by rowid", rows, 2);
            for (const auto& row : rows)
                tables.push_back({row[0], row[1], Columns(db, row[0])});
        }
    }
    sqlite3_close(db);
    return tables;
}

const std::vector<Table>& TemplateTables() {
    static const std::vector<Table> tables = ReadTemplateTables();
    return tables;
}

const Table* FindTable(const std::string& name) {
    for (const Table& table : TemplateTables())
        if (sqlite3_stricmp(table.name.c_str(), name.c_str()) == 0)
            return &table;
    return nullptr;
}

bool HasColumn(const std::vector<Column>& columns, const std::string& name) {
    for (const Column& column : columns)
        if (sqlite3_stricmp(column.name.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// A table that holds every column the program gives it is the program's,
// whatever was added beside them.
bool HoldsAllColumnsOf(const Table& own, const std::vector<Column>& columns) {
    for (const Column& wanted : own.columns)
        if (!HasColumn(columns, wanted.name))
            return false;
    return true;
}

bool Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning("database layout: %s failed: %s", sql.c_str(), error ? error : "");
    sqlite3_free(error);
    return ok;
}

} // namespace

std::string DatabaseProblem(sqlite3* db) {
    // Opening reads nothing: the check is the first real read of the file.
    std::vector<std::vector<std::string>> rows;
    if (!Rows(db, "PRAGMA quick_check", rows, 1))
        return sqlite3_errmsg(db);
    if (rows.empty() || rows[0][0] != "ok")
        return rows.empty() ? std::string("the check found nothing to read") : rows[0][0];
    // SQLite's own tables (sqlite_sequence, sqlite_stat1, ...) say nothing
    // about whose file it is.
    if (!Rows(
            db,
            "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\'",
            rows, 1))
        return sqlite3_errmsg(db);
    if (rows.empty())
        return "it holds none of the program's tables";
    for (const auto& row : rows) {
        const Table* own = FindTable(row[0]);
        if (!own)
            return "it is another program's database: it has a table \"" + row[0] +
                   "\" that the program never made";
        const std::vector<Column> columns = Columns(db, row[0]);
        if (HoldsAllColumnsOf(*own, columns))
            continue;
        for (const Column& column : columns)
            if (!HasColumn(own->columns, column.name))
                return "it is another program's database: its table \"" + row[0] + "\" has a column \"" +
                       column.name + "\" that the program never made";
    }
    return {};
}

namespace {

// As long as the program's own connection waits for another's lock.
constexpr auto kLockWait = std::chrono::milliseconds(2000);

// Waits for another connection's lock in short steps: a writer that commits
// one row after another in the rollback-journal mode leaves the file
// unlocked only for moments between its commits, which SQLite's own waits
// (growing to 100 ms each) mostly miss.
int WaitForLock(void* since, int count) {
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        start = now;
    if (now - start >= kLockWait)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

// Whether what DatabaseProblem found on db is about the file: a judgement,
// not a failure to read it.
bool Judged(sqlite3* db, const std::string& problem) {
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_OK:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return problem.empty();
    }
}

// Whether db's last failure was another connection's lock.
bool Locked(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_PROTOCOL;
}

bool OnlyFilesBeside(const std::string& path) {
    for (const char* part : {"-journal", "-wal", "-shm"})
        if (!OddFileKind(path + part).empty())
            return false;
    return true;
}

// Judges a file that another process has open through SQLite's own file
// system, reading only and taking part in its locks and in the shared index
// of its log as every user of the file does, so that nothing the other
// process writes meanwhile is seen half done. False when that gives no
// judgement (the file or its shared memory cannot be opened so).
bool JudgeFileInUse(const std::string& path, std::string& problem, bool& locked) {
    sqlite3* db = nullptr;
    bool judged = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::chrono::steady_clock::time_point since;
        sqlite3_busy_handler(db, WaitForLock, &since);
        // One read transaction (closing the connection ends it): the whole
        // check sees one version of the file and waits for a lock only once.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        problem = DatabaseProblem(db);
        locked = !problem.empty() && Locked(db);
        judged = locked || Judged(db, problem);
    }
    sqlite3_close(db);
    return judged;
}

// Judges the file with the journal or log beside it rolled into a copy in
// memory, under SQLite's shared lock on the file on disk.
std::string JudgeSnapshot(const std::string& path, bool& locked) {
    const SnapshotVfs snapshot(true);
    sqlite3* db = nullptr;
    std::string problem;
    if (const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, snapshot.Name());
        rc != SQLITE_OK) {
        if (!db)
            problem = sqlite3_errstr(rc);
        else if (const int error = sqlite3_system_errno(db); error != 0)
            problem = std::string(sqlite3_errmsg(db)) + " (" + std::strerror(error) + ")";
        else
            problem = sqlite3_errmsg(db);
    } else {
        std::chrono::steady_clock::time_point since;
        sqlite3_busy_handler(db, WaitForLock, &since);
        // Without shared memory, a file in WAL mode is read under an exclusive
        // lock (granted by the snapshot alone); it also keeps the shared lock
        // from the first read to the last.
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        problem = DatabaseProblem(db);
        locked = !problem.empty() && Locked(db);
    }
    sqlite3_close(db);
    return problem;
}

} // namespace

std::string DatabaseFileProblem(const std::string& path, bool* locked) {
    std::string problem;
    bool wasLocked = false;
    // A snapshot of a log that another process writes could mix pages of
    // different moments: such a file is read as its other users read it.
    // What no one has open (a killed run's journal or log, another program's
    // file) is read through the snapshot, which changes nothing on disk, and
    // so is a file with something odd at a journal name beside it, which
    // SQLite's own file system would open (and wait on, were it a pipe).
    if (!HeldByAnotherProcess(path) || !OnlyFilesBeside(path) || !JudgeFileInUse(path, problem, wasLocked))
        problem = JudgeSnapshot(path, wasLocked);
    if (wasLocked) {
        // A file that cannot be read for a while is not a damaged one.
        qWarning("%s stays locked by another connection (%s): it cannot be judged now", path.c_str(),
                 problem.c_str());
        problem.clear();
    }
    if (locked)
        *locked = wasLocked;
    return problem;
}

bool AddMissingTablesAndColumns(sqlite3* db) {
    bool ok = true;
    for (const Table& table : TemplateTables()) {
        const std::vector<Column> present = Columns(db, table.name);
        if (present.empty()) {
            ok = Exec(db, table.createSql) && ok;
            continue;
        }
        for (const Column& column : table.columns)
            if (!HasColumn(present, column.name))
                ok = Exec(db, "ALTER TABLE " + Quoted(table.name) + " ADD COLUMN " + Quoted(column.name) +
                                  (column.type.empty() ? "" : " " + column.type)) &&
                     ok;
    }
    return ok;
}
