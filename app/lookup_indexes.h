#pragma once

struct sqlite3;

// Adds the indexes the history and address book lookups rely on to a database
// that lacks them. Older builds read such a file as before. A failure (no
// table addr, a read-only file) is left alone: the lookups work without, only
// slower.
void AddLookupIndexes(sqlite3* db);
