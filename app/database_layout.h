#pragma once

#include <string>

struct sqlite3;

// Why db cannot serve as the program's database ("file is not a database",
// "database disk image is malformed", ...); empty when it can: every page
// reads back and it holds at least one of the template's tables.
std::string DatabaseProblem(sqlite3* db);

// Brings an older layout up to the template's: tables it lacks are created
// and columns it lacks are added (ALTER TABLE ... ADD COLUMN), so that what the
// program writes has a place; nothing that is there is changed or dropped.
// False when a change could not be made; those made stay.
bool AddMissingTablesAndColumns(sqlite3* db);
