#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The one connection to the per-user database, in serialized mode so that the
// UI thread and the SIP worker can both use it. Null when the file could not
// be opened: every read then yields no rows and every write does nothing.
extern sqlite3* g_db;

// Opens "qmx3.dat" in the per-user folder into g_db. A missing file is made
// from the template; a file that cannot be read as a database, or whose
// layout is not one the program wrote (DatabaseProblem), is never changed: it
// is kept with its journals under a time-stamped name beside it and a fresh
// one is made, and the user is told so. Tables and columns an older layout
// lacks are added. A run that writes nothing (storage.h) opens the file for
// reading only, and leaves an unusable one where it is. When no database can
// be had, shows "Missing config data!" (or what kept the old file in place,
// or nothing when the run was found read-only) and leaves g_db null. The
// connection is never closed.
void OpenDatabase();

// At the end of the run, when nothing more is written: the file is left
// whole on its own, in the rollback-journal mode, with no log beside it.
// The connection stays open. OpenDatabase has exit run it, so that every end
// of the process other than a crash or a kill does.
void LeaveDatabaseWhole();

// A value bound to one "?" of a statement.
using DbValue = std::variant<long long, std::string>;

// A number read the way atoi reads text: leading blanks, an optional sign,
// then digits; 0 when there are none. Out-of-range values saturate.
int AtoiReading(const char* text);

// One result row. Columns are found by exact, case-sensitive name, so their
// order does not matter; an absent column leaves the target unchanged.
class DbRow {
public:
    explicit DbRow(sqlite3_stmt* stmt) : stmt_(stmt) {}

    bool ReadInt(const char* column, int& value) const;
    bool ReadText(const char* column, std::string& value) const;

private:
    int ColumnIndex(const char* column) const;
    sqlite3_stmt* stmt_;
};

// Runs a query and calls onRow for each row. Returns the number of rows seen;
// a failing statement gives 0 rows.
int DbQuery(const char* sql, std::initializer_list<DbValue> params,
            const std::function<void(const DbRow&)>& onRow);

// Runs one statement that returns no rows. False when it failed.
bool DbExec(const char* sql, std::initializer_list<DbValue> params = {});

// Runs one insert and returns the new row's id, read before any other
// statement on the connection can run; -1 when nothing was inserted.
long long DbInsert(const char* sql, std::initializer_list<DbValue> params);

// Runs body as one transaction that statements from other threads cannot
// join: committed when body returns true, rolled back otherwise. False, with
// the database's message in error, when anything failed.
bool DbTransaction(const std::function<bool()>& body, std::string& error);
