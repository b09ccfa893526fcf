#pragma once

// History rows as the start's check of the database meets them, shared by
// the tests and the benchmark of that check. Only for targets that link the
// program's storage (qzv_app).

#include "database.h"

#include <atomic>
#include <string>
#include <vector>

// SQL that stores rows history rows, as a run that ended left them.
inline std::string StoreHistoryRowsSql(int rows) {
    return "WITH RECURSIVE n(i) AS (select 1 union all select i + 1 from n where i < " +
           std::to_string(rows) +
           ") insert into history(number, time, type, length, answered) "
           "select 'stored-' || i, '2026-01-01 10:00:00', 1, '5', 1 from n;";
}

// The writer's rows in the file at a time: it deletes its oldest row as it
// adds one, so that the file keeps its size and every check costs the same.
constexpr size_t kWriterRows = 1000;

// Another instance of the program on the open database: a caller's history
// row per transaction, as the SIP worker writes the row of each caller,
// without a pause and for good. Counts the rows written.
[[noreturn]] inline void WriteCallerRowsForever(std::atomic<long long>& written) {
    std::vector<long long> ids(kWriterRows, -1);
    for (size_t i = 0;; i = (i + 1) % kWriterRows) {
        if (ids[i] > 0)
            DbExec("delete from history where id = ?", {ids[i]});
        ids[i] = DbInsert("insert into history(number, time, type, length, answered)"
                          "values(?, datetime('now', 'localtime'), 2, '0', 0)",
                          {"caller-" + std::to_string(written.load())});
        if (ids[i] > 0)
            ++written;
    }
}
