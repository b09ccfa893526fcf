#pragma once

#include <string>

// Whether this run writes into the per-user folder. A run starts writable
// (ResetStorage, at start); a folder, database file or disk that takes no
// writes makes it read-only for good: the user is told once, and from then on
// nothing in the folder is written or changed. Reading goes on as before.
bool StorageReadOnly();

// Makes the run read-only because what ("The folder ...", "The database file
// ...") cannot be written, for the reason error (an errno value). The user is
// told the first time only.
void MakeStorageReadOnly(const std::string& what, int error);

// A new run: writable until found otherwise.
void ResetStorage();

// At start, before anything is written: a new run, made read-only when the
// per-user folder cannot be written, or the database file in it can be read
// but not written. (A file that cannot even be read is kept aside when the
// database is opened.)
void DecideWhetherStorageIsWritable();

// Whether a write's error means that the storage takes no writes at all (no
// right to write, a read-only or full disk), rather than trouble with one file.
bool IsStorageError(int error);

// The SIP stack's log file "qmx_log.dat" in the per-user folder; empty when the
// run is read-only or the file cannot be opened for appending, so that the
// stack runs without one.
std::string StackLogFile();
