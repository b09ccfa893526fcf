#pragma once

#include <string>
#include <vector>

// Moves a database file that must not be used out of the way together with
// the journal files SQLite keeps beside it ("-journal", "-wal", "-shm"), all
// under one new name "<path>.<yyyyMMdd-HHmmss>" that none of them has yet
// ("-2", "-3", ... after it when taken): each journal stays with its own
// database, and none is left to be played into a new file at path. The
// journals go first, so a move cut short never leaves the file's journal
// behind. Returns the new name of path, also when only journals were there,
// and lists every new name in moved. Empty, with errno set and everything at
// its old name, when something could not be moved.
std::string KeepAside(const std::string& path, std::vector<std::string>& moved);

// Moves only the file path + part (part "" for path itself) to
// "<path>.<yyyyMMdd-HHmmss><part>", under a name none of the files above has
// yet. Returns the new name; empty, with errno set, when it could not be
// moved.
std::string KeepPartAside(const std::string& path, const char* part);
