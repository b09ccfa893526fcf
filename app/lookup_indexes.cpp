/*
 * Creates the addr(phone) index if it is absent and ignores the result.
 */
#include "lookup_indexes.h"

#include <sqlite3.h>

void AddLookupIndexes(sqlite3* db) {
    if (db)
        sqlite3_exec(db, "create index if not exists addr_phone on addr(phone)", nullptr, nullptr, nullptr);
}
