/*
 * Helpers for tests of whole start-quit cycles. They read and write database files through
 * connections separate from the program's, list folders, run a function in a forked child and
 * collect its text through a pipe, and drop root to the user nobody. StoredDataTest::StartAndQuit
 * runs the store sequence in a fixed order: reset the globals, prepare the user files, open the
 * database, load the settings, copy the account rows into the slots, run the session callback,
 * save, then leave and close the database. CycleAsNobody runs that cycle in a child. OwnDiskTest
 * puts the per-user folder on a private tmpfs so that a full or read-only disk can be arranged.
 */
#include "stored_data_fixture.h"

#include "account_rows.h"
#include "accounts.h"
#include "carried_data.h"
#include "carried_files.h"
#include "database.h"
#include "folders.h"
#include "paths.h"
#include "settings.h"
#include "settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

std::string Carried(const char* name) {
    const QByteArray bytes = CarriedData(name);
    // The explicit size keeps any zero bytes in the carried data.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file makes the open fail instead of being created, and
    // a read-only connection leaves the file unchanged.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
    std::vector<std::string> rows = QueryRows(db, sql);
    sqlite3_close(db);
    return rows;
}

void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // Sorted because readdir returns names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

// The child has its own memory, so its gtest failures and the messages it shows never reach the
// parent. Only the returned text and the exit status come back.
std::string InChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string out = fn();
        const ssize_t written = write(fds[1], out.data(), out.size());
        // _exit ends the child without running the parent's atexit handlers or flushing its stdio
        // buffers. A short write gives exit status 1.
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    // The parent must close its write end; otherwise read would never see end of file and would
    // block after the child exits.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

bool BecomeNobody() {
    // Not running as root counts as success with no change. Groups and gid are dropped before the
    // uid, because after setuid the process may no longer change them.
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

// Rows joins the columns with '|', so these orders fix the expected strings below.
const char* const kAccountColumns = "select reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default "
                                    "from account";
const char* const kSystemColumns = "select local_sip_port, local_rtp_port_start, snd_tx_level, snd_rx_level, "
                                   "log_level, microphone_dev, speaker_dev, rtp_red, first_run, rcd_path "
                                   "from system";

const char* const kNobodyRows =
    "delete from system;"
    "insert into system values('/rec/', '1', '21000', '5070', 2, 'mic', 1, 40, 50, 'spk');"
    "insert into account values(1, 1, 'pw1', '300', '801', '10.0.0.1:5060');"
    "insert into account values(0, 0, 'pw2', '60', '802', '10.0.0.2:5060');"
    "insert into history(type,number,time,length,answered) values(1, '100', '2026-01-01 10:00:00', '5', 1);"
    "insert into addr(name,phone,type) values('Ann', '100', 1);";
const std::vector<std::string> kNobodyAccounts = {"10.0.0.1:5060|801|pw1|300|1|1",
                                                  "10.0.0.2:5060|802|pw2|60|0|0"};
const std::vector<std::string> kNobodySystem = {"5070|21000|50|40|2|mic|spk|1|1|/rec/"};

std::vector<std::string> TemplateSystem() {
    // The empty device names show as empty fields between the pipes. It is built at call time
    // because g_programDir is only known after FindProgramFolders.
    return {"8060|20000|30|30|0|||1|0|" + g_programDir};
}

void StoredDataTest::SetUp() {
    AppTest::SetUp();
    FindProgramFolders();
    // FindProgramFolders sets g_appDataDir, so it has to come before this.
    dir_ = g_appDataDir;
    db_ = dir_ + "/qmx3.dat";
}

void StoredDataTest::StoreUserDatabase() {
    ASSERT_TRUE(WriteCarriedFile(db_, CarriedResource::TemplateDatabase));
    Sql(db_, kNobodyRows);
}

void StoredDataTest::StartAndQuit(const std::function<void()>& whileRunning) {
    // The globals are reset so that nothing from an earlier cycle is carried into this one.
    g_settings = SystemSettings{};
    g_accounts = {};
    PrepareUserFiles();
    OpenDatabase();
    LoadSettings();
    const std::vector<AccountRow> rows = ReadAccountRows(kAccountSlots);
    // Rows go into the slots from 0 upward, so stored rows are packed together whatever slots they
    // came from.
    for (size_t k = 0; k < rows.size(); ++k) {
        AccountRecord& slot = g_accounts[k];
        slot.reg_srv = rows[k].reg_srv;
        slot.reg_user = slot.display_user = rows[k].reg_user;
        slot.reg_pwd = rows[k].reg_pwd;
        slot.reg_timeout = rows[k].reg_timeout;
        slot.is_enable = rows[k].is_enable;
        slot.is_default = rows[k].is_default;
    }
    if (whileRunning)
        whileRunning();
    SaveSettingsAndAccounts();
    LeaveDatabaseWhole();
    // Closing the connection lets the next cycle's OpenDatabase start fresh and lets the file be
    // checked through other connections.
    if (g_db)
        sqlite3_close(g_db);
    g_db = nullptr;
}

std::string StoredDataTest::CycleAsNobody(const std::function<std::string()>& whileRunning) {
    // whileRunning is captured by reference. InChild forks and waits for the child before
    // returning.
    return InChild([this, &whileRunning] {
        if (!BecomeNobody())
            return std::string("cannot drop to nobody");
        std::string seen;
        StartAndQuit([&seen, &whileRunning] { seen = whileRunning(); });
        return seen + "\n" + ShownText();
    });
}

std::vector<QString> StoredDataTest::BoxTexts() const {
    std::vector<QString> texts;
    for (const Box& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

std::string StoredDataTest::ShownText() const {
    std::string out;
    for (const Box& box : boxes_)
        out += box.text.toStdString() + "\n--\n";
    return out;
}

void StoredDataTest::ExpectIntact(const std::string& path) {
    // integrity_check returns the single row "ok" for a sound file.
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << path;
}

void OwnDiskTest::SetUp() {
    StoredDataTest::SetUp();
    // A mount namespace of its own, with every mount made private recursively, keeps the tmpfs
    // mounted later from showing outside this process. Without that privilege the test is skipped.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root): " << std::strerror(errno);
    }
}

void OwnDiskTest::TearDown() {
    if (mounted_)
        umount2(dir_.c_str(), MNT_DETACH);
    StoredDataTest::TearDown();
}

void OwnDiskTest::Mount(size_t bytes, unsigned long flags) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // With MS_REMOUNT, the same tmpfs changes size or becomes read-only and keeps its files.
    ASSERT_EQ(mount("tmpfs", dir_.c_str(), "tmpfs", flags, options.c_str()), 0) << std::strerror(errno);
    mounted_ = true;
}

void OwnDiskTest::Fill() {
    // The test later unlinks the file named filler to free room again.
    const int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // Writes until a write fails, which on a full tmpfs leaves less than one block free.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}
