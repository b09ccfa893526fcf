#pragma once

#include <memory>

// A SQLite file system under which a database can be read, and its journal
// rolled back, without anything on disk changing: every file is opened
// read-only, and what SQLite writes (the pages a rollback puts back, a
// checkpoint, a deleted journal) goes to a copy of that file in memory that
// lives as long as this object. The connections opened with Name() must be
// closed before the object goes. Only regular files are read, never through
// a link: anything else where a journal or log would be counts as none.
class SnapshotVfs {
public:
    SnapshotVfs();
    ~SnapshotVfs();
    SnapshotVfs(const SnapshotVfs&) = delete;
    SnapshotVfs& operator=(const SnapshotVfs&) = delete;

    // The name to pass to sqlite3_open_v2.
    const char* Name() const;

    struct State; // the file system's own, for its callbacks

private:
    std::unique_ptr<State> state_;
};
