#pragma once

#include <memory>
#include <string>

// A SQLite file system under which a database can be read, and its journal
// rolled back, without anything on disk changing: every file is opened
// read-only, and what SQLite writes (the pages a rollback puts back, a
// checkpoint, a deleted journal) goes to a copy of that file in memory that
// lives as long as this object. The connections opened with Name() must be
// closed before the object goes. Only regular files are read, never through
// a link: anything else where a journal or log would be counts as none.
class SnapshotVfs {
public:
    // With sharesLocks, the database file is read under SQLite's shared lock,
    // taken on the file on disk where other processes' SQLite sees it: no
    // other process commits while the file is read, and a journal beside it
    // is rolled back only when no writer holds it. The lock is the process's
    // own, as every POSIX lock is: no other descriptor of the process may be
    // open on the file meanwhile, since closing either drops the other's.
    explicit SnapshotVfs(bool sharesLocks = false);
    ~SnapshotVfs();
    SnapshotVfs(const SnapshotVfs&) = delete;
    SnapshotVfs& operator=(const SnapshotVfs&) = delete;

    // The name to pass to sqlite3_open_v2.
    const char* Name() const;

    struct State; // the file system's own, for its callbacks

private:
    std::unique_ptr<State> state_;
};

// Whether another process holds one of SQLite's locks on the database file at
// path: a connection in WAL mode holds one for as long as it is open, one in
// the rollback-journal mode while it reads or writes.
bool HeldByAnotherProcess(const std::string& path);
