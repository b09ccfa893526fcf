#pragma once

#include <string>

struct sqlite3;

// Why db cannot serve as the program's database ("file is not a database",
// "database disk image is malformed", "it is another program's database:
// ..."); empty when it can. It can when every page reads back and its layout
// is one the program wrote: it holds at least one table, each of its tables
// (SQLite's own sqlite_... tables aside) bears the name of one of the
// template's tables, and each of those tables either holds every column the
// template gives it, with or without columns added beside them (a newer
// release, a user's own tool), or holds only such columns, some of them
// missing (an older layout). Names are compared as SQLite compares them,
// without regard to case; declared types and column order do not matter.
// Tables may be missing, as in older layouts; indexes, views and triggers do
// not count.
std::string DatabaseProblem(sqlite3* db);

// The same for the file at path, read with the journal that lies beside it
// rolled back as the next writer would roll it back, but without changing the
// file or its journal. A file that another process is writing is read as one
// version of itself, under SQLite's locks. One that another connection keeps
// locked for longer than the program's own connection waits (2 s) cannot be
// judged: it is not taken for damaged (empty), and *locked says so.
std::string DatabaseFileProblem(const std::string& path, bool* locked = nullptr);

// Brings an older layout up to the template's: tables it lacks are created
// and columns it lacks are added (ALTER TABLE ... ADD COLUMN), so that what the
// program writes has a place; nothing that is there is changed or dropped.
// False when a change could not be made; those made stay.
bool AddMissingTablesAndColumns(sqlite3* db);
