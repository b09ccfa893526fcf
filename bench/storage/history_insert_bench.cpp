// Writes history rows one at a time through InsertHistoryRow, as the SIP
// worker writes the row of each caller it refuses during a flood, into the
// per-user database the program prepares and opens with its own settings,
// and reports rows per second and the slowest row.
//
// Usage: qzv_history_insert_bench [rows] [folder]
//   rows:   how many rows to write (default 3000)
//   folder: where the per-user folder is made (default: a new temporary
//           folder under $TMPDIR or /tmp); it must lie on the disk to be
//           measured: on a tmpfs the disk's waits do not show.
#include "call_history.h"
#include "carried_files.h"
#include "database.h"
#include "paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/vfs.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string Pragma(const char* name) {
    std::string value;
    DbQuery((std::string("PRAGMA ") + name).c_str(), {},
            [&value, name](const DbRow& row) { row.ReadText(name, value); });
    return value;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/qzv-bench-XXXXXX")
                                : QString());
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", temp.path().toLocal8Bit().constData(), 1);
    PrepareUserFiles();
    OpenDatabase();
    if (!g_db) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    struct statfs fs {};
    statfs(g_appDataDir.c_str(), &fs);
    std::printf("database %s/qmx3.dat (file system type 0x%lx), journal_mode %s, synchronous %s\n",
                g_appDataDir.c_str(), static_cast<unsigned long>(fs.f_type), Pragma("journal_mode").c_str(),
                Pragma("synchronous").c_str());

    Clock::duration slowest{};
    const Clock::time_point start = Clock::now();
    int written = 0;
    for (int i = 0; i < rows; ++i) {
        const Clock::time_point before = Clock::now();
        if (InsertHistoryRow("caller-" + std::to_string(i), kHistoryIncoming) > 0)
            ++written;
        slowest = std::max(slowest, Clock::now() - before);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d of %d rows in %.3f s: %.0f rows/s, mean %.3f ms, slowest %.3f ms\n", written, rows,
                seconds, written / seconds, seconds * 1000 / rows,
                std::chrono::duration<double, std::milli>(slowest).count());
    return written == rows ? 0 : 1;
}
