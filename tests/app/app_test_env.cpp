/*
 * Implements the AppTest fixture and small file and database helpers. SetUp gives each test a new
 * temp folder with XDG_DATA_HOME inside it. It resets the global paths, settings, accounts and
 * storage, closes any open database, and records each message box in boxes_, answering Ok.
 * TearDown removes that hook, closes the database and deletes the folder. A global environment
 * restores default crash handling before the first test.
 */
#include "app_test_env.h"

#include "accounts.h"
#include "database.h"
#include "default_crash_handling.h"
#include "paths.h"
#include "settings.h"
#include "storage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>

namespace {
// A crash inside a test must fail it, not end the process with code 0 as the
// program's crash handler does.
class DefaultCrashHandling : public ::testing::Environment {
public:
    void SetUp() override { RestoreDefaultCrashHandling(); }
};
// Registering during static initialisation makes Google Test run this environment's SetUp before
// any test.
[[maybe_unused]] ::testing::Environment* const kDefaultCrashHandling =
    ::testing::AddGlobalTestEnvironment(new DefaultCrashHandling);
} // namespace

void AppTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzv-app-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder; null means
    // it failed and SetUp stops.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tempDir_ = pattern;
    setenv("XDG_DATA_HOME", (tempDir_ + "/data").c_str(), 1);

    // Globals outlive a test, so each one is reset here rather than relying on the previous test's
    // cleanup.
    g_programDir.clear();
    g_appDataDir.clear();
    g_settings = SystemSettings{};
    g_accounts = {};
    ResetStorage();
    if (g_db)
        sqlite3_close(g_db);
    g_db = nullptr;

    SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
        boxes_.push_back({text, caption, buttons, icon});
        return MsgResult::Ok;
    });
}

void AppTest::TearDown() {
    SetMessageBoxHook({});
    if (g_db)
        sqlite3_close(g_db);
    g_db = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
}

std::vector<std::string> QueryRows(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    // Any step result other than a row ends the loop, errors included, and the statement is still
    // finalized.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            line += (i ? "|" : "") + std::string(t ? t : "NULL");
        }
        out.push_back(line);
    }
    sqlite3_finalize(stmt);
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}
