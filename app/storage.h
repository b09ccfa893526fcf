#pragma once

#include <string>

// Whether this run writes into the per-user folder. A run starts writable
// (ResetStorage, at start); a folder, database file or disk that takes no
// writes makes it read-only for good: the user is told once, and from then on
// nothing in the folder is written or changed. Reading goes on as before.
bool StorageReadOnly();

// Makes the run read-only because what ("The folder ...", "The database file
// ...") cannot be written, for the reason error (an errno value). The user is
// told the first time only: at once, or, while the notice is held, when it
// is taken.
void MakeStorageReadOnly(const std::string& what, int error);

// The held notice ("The folder ... cannot be written: ..."), empty when there
// is none; it is forgotten, and notices are told at once again.
std::string TakeStorageNotice();

// Tells the user that what cannot be written and, when the program runs,
// what that means for this session.
void TellStorageNotice(const std::string& notice, bool programRuns);

// What a read-only run means for the session, as the notices say it.
std::string StoresNothingText();

// A new run: writable until found otherwise.
void ResetStorage();

// At start, before anything is written: a new run, made read-only when the
// per-user folder cannot be written. Until TakeStorageNotice, the notice waits:
// the start does not yet know whether the program will run. (The database
// file is judged when it is opened: another program's file goes aside
// wherever it can, and only the program's own file that cannot be written
// makes the run read-only.)
void DecideWhetherStorageIsWritable();

// Whether a write's error means that the storage takes no writes at all (no
// right to write, a read-only or full disk), rather than trouble with one file.
bool IsStorageError(int error);

// The SIP stack's log file "qmx_log.dat" in the per-user folder; empty when the
// run is read-only or the file cannot be opened for appending, so that the
// stack runs without one. Something there that is not a file (a link too)
// goes aside first, with one message (odd_files.h).
std::string StackLogFile();
