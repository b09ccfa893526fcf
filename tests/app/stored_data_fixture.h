#pragma once

// Whole start-quit cycles of the program's store over real files in a fresh
// per-user folder.

#include "app_test_env.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr uid_t kNobody = 65534;

// A file the program carries, as bytes.
std::string Carried(const char* name);

// Rows of a database file through a connection of the test's own, the way the
// next start sees the file.
std::vector<std::string> Rows(const std::string& path, const std::string& sql);

// Runs sql on the file, creating it when it is missing.
void Sql(const std::string& path, const std::string& sql);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& dir);

// Runs fn in a child process; what it returns comes back as text.
std::string InChild(const std::function<std::string()>& fn);

// Drops the calling process to the user "nobody" (when it runs as root, as the
// tests do); false when that fails.
bool BecomeNobody();

extern const char* const kAccountColumns;
extern const char* const kSystemColumns;

// What a user has stored: two accounts, changed settings, history and contacts.
extern const char* const kNobodyRows;
extern const std::vector<std::string> kNobodyAccounts;
extern const std::vector<std::string> kNobodySystem;

// The settings row that a fresh database holds after a cycle.
std::vector<std::string> TemplateSystem();

class StoredDataTest : public AppTest {
protected:
    void SetUp() override;

    // The user's database as an earlier run left it.
    void StoreUserDatabase();

    // What the program does with its store from start to confirmed quit: the
    // per-user files, the database, the settings, the stored accounts into
    // the slots (the start-up timer's work, without the SIP stack), what the
    // session does (whileRunning), the save and the end of the run; then the
    // process ends with the connection open.
    void StartAndQuit(const std::function<void()>& whileRunning = {});

    // The same cycle in a child process dropped to the user "nobody" (tests
    // run as root, whom no permission stops). Returns what whileRunning
    // returned, a line break, and the messages shown.
    std::string CycleAsNobody(const std::function<std::string()>& whileRunning);

    std::vector<QString> BoxTexts() const;
    // The messages shown, each followed by "\n--\n".
    std::string ShownText() const;

    void ExpectIntact(const std::string& path);

    std::string dir_;
    std::string db_;
};

// The per-user folder on a small tmpfs of its own, in a mount namespace of
// this test process alone.
class OwnDiskTest : public StoredDataTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Mount(size_t bytes, unsigned long flags = 0);
    // Fills the disk up to its last bytes.
    void Fill();

    bool mounted_ = false;
};
