// The cost of the start's check of the database file (DatabaseFileProblem)
// on a user's database of 2 000 and of 20 000 history rows: once with the
// file at rest, once while another process writes history rows into it
// without a pause, one per transaction, on the program's own settings. For
// each: the median, mean and slowest check, how many checks took the file
// for damaged or could not read it for a lock, and the writer's rows per
// second meanwhile.
//
// Usage: qzv_database_check_bench [checks] [folder]
//   checks: checks per measurement (default 200)
//   folder: where the per-user folders are made (default: $TMPDIR or /tmp)
#include "carried_files.h"
#include "database.h"
#include "database_layout.h"
#include "folders.h"
#include "history_rows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sqlite3.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The user's rows, written as a run that ended left them: in the file, in
// the rollback-journal mode.
bool StoreRows(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    const std::string sql = StoreHistoryRowsSql(rows);
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Another instance of the program on the same file: it opens it as a start
// does and writes a caller's row per transaction without a pause, deleting
// its oldest row beyond a thousand so that the file keeps its size.
pid_t StartWriter(std::atomic<long long>* written) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        OpenDatabase();
        [[maybe_unused]] const ssize_t n = write(fds[1], "w", 1);
        close(fds[1]);
        WriteCallerRowsForever(*written);
    }
    close(fds[1]);
    char c = 0;
    const bool started = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    return started ? pid : -1;
}

void Measure(const char* what, const std::string& path, int checks, std::atomic<long long>* written) {
    std::vector<double> ms;
    int damaged = 0;
    int locked = 0;
    const long long rowsBefore = written ? written->load() : 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < checks; ++i) {
        bool wasLocked = false;
        const Clock::time_point before = Clock::now();
        const std::string problem = DatabaseFileProblem(path, &wasLocked);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        damaged += problem.empty() ? 0 : 1;
        locked += wasLocked ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (const double m : ms)
        sum += m;
    std::printf("  %-14s median %7.2f ms, mean %7.2f ms, slowest %7.2f ms; damaged %d, locked %d of %d", what,
                ms[ms.size() / 2], sum / static_cast<double>(ms.size()), ms.back(), damaged, locked, checks);
    if (written)
        std::printf("; writer %.0f rows/s", static_cast<double>(written->load() - rowsBefore) / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int checks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const QString base =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/qzv-bench-XXXXXX") : QString();
    void* shared = mmap(nullptr, sizeof(std::atomic<long long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 1;
    auto* written = new (shared) std::atomic<long long>(0);

    for (const int rows : {2000, 20000}) {
        QTemporaryDir temp(base);
        if (!temp.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return 1;
        }
        setenv("XDG_DATA_HOME", temp.path().toLocal8Bit().constData(), 1);
        PrepareUserFiles();
        const std::string path = UserFilePath("qmx3.dat");
        if (!StoreRows(path, rows)) {
            std::fprintf(stderr, "cannot store the rows in %s\n", path.c_str());
            return 1;
        }
        std::printf("%d history rows (%s):\n", rows, path.c_str());
        Measure("at rest", path, checks, nullptr);
        const pid_t writer = StartWriter(written);
        if (writer < 0) {
            std::fprintf(stderr, "cannot start the writer\n");
            return 1;
        }
        usleep(200 * 1000);
        Measure("with a writer", path, checks, written);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    return 0;
}
