#include "database.h"

#include "carried_files.h"
#include "database_layout.h"
#include "folders.h"
#include "keep_aside.h"
#include "lookup_indexes.h"
#include "message_box.h"
#include "odd_files.h"
#include "paths.h"
#include "snapshot_vfs.h"
#include "storage.h"
#include "text_helpers.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>
#include <vector>

sqlite3* g_db = nullptr;

namespace {

// The connection's own mutex (recursive in serialized mode): holding it keeps
// a step and the read of its row id together against every other user.
class ConnectionLock {
public:
    ConnectionLock() : mutex_(sqlite3_db_mutex(g_db)) { sqlite3_mutex_enter(mutex_); }
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

sqlite3_stmt* Prepare(const char* sql, std::initializer_list<DbValue> params) {
    if (!g_db)
        return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(g_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    int index = 1;
    for (const DbValue& value : params) {
        int rc;
        if (const auto* number = std::get_if<long long>(&value))
            rc = sqlite3_bind_int64(stmt, index, *number);
        else {
            const std::string& text = std::get<std::string>(value);
            rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        ++index;
    }
    return stmt;
}

bool StepToEnd(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

} // namespace

namespace {

void ShowMissingConfigData() {
    ShowMessageBox(nullptr, QStringLiteral("Missing config data!"), QStringLiteral("ERROR"), MsgButtons::Ok,
                   MsgIcon::Error);
}

// Whether a first read on db works.
bool Readable(sqlite3* db) {
    return sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What a killed run left beside the file cannot always be used by a reader
// alone: a hot journal, or a log without the shared memory SQLite would make
// beside it. The file is then read with them through a file system that
// writes only to memory, which lives as long as the connection (never
// closed). Rolling the journal back is the reader's work, which query_only
// allows while it refuses every statement that would change a row.
sqlite3* OpenThroughSnapshot(const std::string& name, const std::string& path) {
    const auto* snapshot = new SnapshotVfs;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, snapshot->Name()) !=
            SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA query_only = 1; PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        !Readable(db)) {
        qWarning("%s cannot be read: %s", path.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Opens a file already found to be the program's, for reading only when the
// run writes nothing. With something that is not a file left where a journal
// would be, SQLite's own file system must not look there (it fails on a link
// and would open a pipe): the file is then read through the snapshot, which
// takes such a thing for no journal at all and still reads the log that a
// killed run left beside the file.
sqlite3* OpenOwnDatabase(const std::string& path, bool oddFileBeside) {
    const std::string name = AnsiToUtf8(path);
    if (oddFileBeside)
        return OpenThroughSnapshot(name, path);
    const bool readOnly = StorageReadOnly();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        name.c_str(), &db, (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        qWarning("%s cannot be opened: %s", path.c_str(), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // Another instance of the program may be writing the file just now.
    sqlite3_busy_timeout(db, 2000);
    // SQLite opens a file it may not write for reading only.
    const bool openedReadOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;
    if (!readOnly && openedReadOnly)
        MakeStorageReadOnly("The database file " + path, access(path.c_str(), W_OK) != 0 ? errno : EACCES);
    if (openedReadOnly && !Readable(db)) {
        sqlite3_close(db);
        db = OpenThroughSnapshot(name, path);
    }
    return db;
}

// Tells the user once what happened to a database file that could not be
// used. In a run that cannot write, storageNotice says why.
void ReportUnusableFile(const std::string& path, const std::string& problem, const std::string& aside,
                        const std::vector<std::string>& moved, bool freshOpen,
                        const std::string& storageNotice) {
    QString text = QStringLiteral("The database file %1 cannot be used: %2.\n\n")
                       .arg(QString::fromStdString(path), QString::fromStdString(problem));
    // The journals that went with it.
    QStringList journals;
    for (const std::string& name : moved)
        if (name != aside)
            journals << QString::fromStdString(name);
    QString kept = QString::fromStdString(aside);
    if (!journals.isEmpty())
        kept += QStringLiteral(", together with %1").arg(journals.join(QStringLiteral(", ")));
    if (aside.empty() && !storageNotice.empty())
        text += QStringLiteral("It has been left as it is. %1\n\n%2")
                    .arg(QString::fromStdString(storageNotice), QString::fromStdString(StoresNothingText()));
    else if (aside.empty())
        text += QStringLiteral("It has been left as it is. Nothing will be stored until it is moved away.");
    else if (freshOpen)
        text += QStringLiteral("It has been kept unchanged as %1. The program goes on with a new database.")
                    .arg(kept);
    else
        text += QStringLiteral("It has been kept unchanged as %1, but a new database cannot be written. "
                               "Nothing will be stored.")
                    .arg(kept);
    qWarning("%s", qPrintable(text));
    ShowMessageBox(nullptr, text, QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Warning);
}

// The file is made from the template only when there is none. A file that is
// there but is not the program's own, or cannot be read as a database, is
// never changed: it is kept aside under a new name with its journals, or left
// where it is when the run cannot write. Something that is not a file where
// a journal would be goes aside alone. storageNotice is cleared once told.
sqlite3* OpenUsableDatabase(const std::string& path, std::string& storageNotice) {
    std::string problem;
    if (const std::string kind = OddFileKind(path); !kind.empty()) {
        problem = "it is " + kind + ", not a file";
    } else {
        if (!PathExists(path)) {
            // A run that cannot write has nothing to open.
            if (StorageReadOnly())
                return nullptr;
            // Its start-up write failed and has been reported; one more try.
            if (!WriteCarriedFile(path, CarriedResource::TemplateDatabase)) {
                ShowMissingConfigData();
                return nullptr;
            }
        }
        bool oddFileBeside = false;
        for (const char* journal : {"-journal", "-wal", "-shm"}) {
            if (KeepOddFileAside(path, journal))
                continue;
            oddFileBeside = true;
            // Left there, it keeps the file from being written safely.
            MakeStorageReadOnly("The folder " + g_appDataDir, errno);
        }
        bool locked = false;
        problem = DatabaseFileProblem(path, &locked);
        // What another program keeps locked cannot be read now: nothing is
        // written over it.
        if (locked)
            MakeStorageReadOnly("The database file " + path, EBUSY);
        if (problem.empty()) {
            sqlite3* db = OpenOwnDatabase(path, oddFileBeside);
            if (!db && !StorageReadOnly())
                ShowMissingConfigData();
            return db;
        }
    }
    qWarning("%s cannot be used: %s", path.c_str(), problem.c_str());

    std::vector<std::string> moved;
    const std::string aside = StorageReadOnly() ? std::string() : KeepAside(path, moved);
    if (aside.empty()) {
        if (!StorageReadOnly())
            qWarning("%s cannot be renamed: %s", path.c_str(), std::strerror(errno));
        ReportUnusableFile(path, problem, std::string(), moved, false, std::exchange(storageNotice, {}));
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (WriteCarriedFile(path, CarriedResource::TemplateDatabase))
        db = OpenOwnDatabase(path, false);
    ReportUnusableFile(path, problem, aside, moved, db != nullptr, {});
    return db;
}

// History rows are written one by one as calls come, on the thread that has
// them (the SIP worker, for every caller of a flood). With a write-ahead log
// a commit appends to the log without waiting for the disk: a killed run
// loses nothing, a power cut at most the last commits, never the file. Where
// the log cannot be kept, the rollback journal stays, with its waits.
void UseWriteAheadLog() {
    std::string mode;
    DbQuery("PRAGMA journal_mode = WAL", {},
            [&mode](const DbRow& row) { row.ReadText("journal_mode", mode); });
    if (mode == "wal")
        DbExec("PRAGMA synchronous = NORMAL");
    else
        qWarning("the database keeps its rollback journal: %s", sqlite3_errmsg(g_db));
}

} // namespace

void OpenDatabase() {
    // A run that cannot write says so now, with what became of the database.
    std::string storageNotice = TakeStorageNotice();
    g_db = OpenUsableDatabase(UserFilePath("qmx3.dat"), storageNotice);
    if (!storageNotice.empty())
        TellStorageNotice(storageNotice, true);
    // An older layout gets what the program writes, so that no save fails on
    // it; a run that writes nothing leaves the file as it is.
    if (!g_db || StorageReadOnly())
        return;
    AddMissingTablesAndColumns(g_db);
    AddLookupIndexes(g_db);
    UseWriteAheadLog();
    // Every way out through exit (the end of main, a fatal start error, the
    // display gone) leaves the file whole.
    [[maybe_unused]] static const int leftWholeAtExit = std::atexit(LeaveDatabaseWhole);
}

void LeaveDatabaseWhole() {
    if (!g_db || StorageReadOnly())
        return;
    // Copies the log into the file and removes it with its shared memory;
    // while another instance has the file open, that instance does it.
    if (!DbExec("PRAGMA journal_mode = DELETE"))
        qWarning("the database keeps its write-ahead log until its last user closes it: %s",
                 sqlite3_errmsg(g_db));
}

int AtoiReading(const char* text) {
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int DbRow::ColumnIndex(const char* column) const {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        if (name && std::strcmp(name, column) == 0)
            return i;
    }
    return -1;
}

bool DbRow::ReadInt(const char* column, int& value) const {
    const int i = ColumnIndex(column);
    if (i < 0)
        return false;
    value = AtoiReading(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)));
    return true;
}

bool DbRow::ReadText(const char* column, std::string& value) const {
    const int i = ColumnIndex(column);
    if (i < 0)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    value.assign(text ? text : "", text ? static_cast<size_t>(sqlite3_column_bytes(stmt_, i)) : 0);
    return true;
}

int DbQuery(const char* sql, std::initializer_list<DbValue> params,
            const std::function<void(const DbRow&)>& onRow) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return 0;
    int rows = 0;
    const DbRow row(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        if (onRow)
            onRow(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

bool DbExec(const char* sql, std::initializer_list<DbValue> params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return false;
    const bool ok = StepToEnd(stmt);
    sqlite3_finalize(stmt);
    return ok;
}

long long DbInsert(const char* sql, std::initializer_list<DbValue> params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    if (!stmt)
        return -1;
    long long id = -1;
    {
        const ConnectionLock lock;
        if (StepToEnd(stmt) && sqlite3_changes(g_db) > 0)
            id = sqlite3_last_insert_rowid(g_db);
    }
    sqlite3_finalize(stmt);
    return id;
}

bool DbTransaction(const std::function<bool()>& body, std::string& error) {
    if (!g_db) {
        error = "no database";
        return false;
    }
    // Holding the connection keeps the other thread's statements (history
    // rows) out of the transaction, so a rollback never takes them along.
    const ConnectionLock lock;
    if (!DbExec("BEGIN IMMEDIATE")) {
        error = sqlite3_errmsg(g_db);
        return false;
    }
    if (body() && DbExec("COMMIT"))
        return true;
    error = sqlite3_errmsg(g_db);
    if (!sqlite3_get_autocommit(g_db))
        DbExec("ROLLBACK");
    return false;
}
