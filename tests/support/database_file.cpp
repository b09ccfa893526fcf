/*
 * Runs a query on a database file through a separate read-only SQLite connection and flattens each
 * result row into one string.
 */
#include "database_file.h"

#include <sqlite3.h>

std::vector<std::string> FileRows(const std::string& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // When the open or the prepare fails, no rows come back. The finalize and close below still
    // run, and both are harmless on null.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row += (i ? "|" : "") + std::string(text ? text : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::string FileValue(const std::string& path, const char* sql) {
    const std::vector<std::string> rows = FileRows(path, sql);
    return rows.empty() ? "-1" : rows.front();
}
