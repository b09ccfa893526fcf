/*
 * Keeps whether the run writes to storage, and its single notice to the user. g_readOnly only
 * becomes true through MakeStorageReadOnly, and only ResetStorage clears it. While g_holdNotice is
 * set, the notice is kept in g_heldNotice for TakeStorageNotice instead of being shown.
 * DecideWhetherStorageIsWritable starts that holding and checks the per-user folder. StackLogFile
 * hands out the SIP stack's log path only in a writable run.
 */
#include "storage.h"

#include "folders.h"
#include "message_box.h"
#include "odd_files.h"
#include "paths.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool g_readOnly = false;
bool g_holdNotice = false;
std::string g_heldNotice;

} // namespace

bool StorageReadOnly() {
    return g_readOnly;
}

std::string StoresNothingText() {
    return "The program runs, but it stores nothing: settings, accounts, calls and contacts of this session "
           "will not be kept.";
}

void TellStorageNotice(const std::string& notice, bool programRuns) {
    const QString text = QString::fromStdString(notice + (programRuns ? "\n\n" + StoresNothingText() : ""));
    qWarning("%s", qPrintable(text));
    ShowMessageBox(nullptr, text, QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Warning);
}

void MakeStorageReadOnly(const std::string& what, int error) {
    // Only the first cause is kept and told; later calls return here, so one message appears
    // however many writes fail.
    if (g_readOnly)
        return;
    g_readOnly = true;
    const std::string notice =
        what + " cannot be written: " + QString::fromLocal8Bit(std::strerror(error)).toStdString() + ".";
    if (g_holdNotice)
        g_heldNotice = notice;
    else
        TellStorageNotice(notice, true);
}

std::string TakeStorageNotice() {
    g_holdNotice = false;
    return std::exchange(g_heldNotice, std::string());
}

void ResetStorage() {
    g_readOnly = false;
    g_holdNotice = false;
    g_heldNotice.clear();
}

void DecideWhetherStorageIsWritable() {
    ResetStorage();
    g_holdNotice = true;
    // W_OK lets files be created in the folder and X_OK lets its entries be reached; lacking
    // either makes the run read-only.
    if (access(g_appDataDir.c_str(), W_OK | X_OK) != 0)
        MakeStorageReadOnly("The folder " + g_appDataDir, errno);
}

bool IsStorageError(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

std::string StackLogFile() {
    if (g_readOnly)
        return {};
    const std::string path = UserFilePath("qmx_log.dat");
    // The stack opens its log by name, truncating what it finds and following
    // a link there; a named pipe would hold that open for good. Only a file
    // of the folder's own is left at the name.
    if (!KeepOddFileAside(path, ""))
        return {};
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps the open from waiting on a named pipe, and
    // O_APPEND with O_CREAT makes the file with mode 0600 without cutting what is there.
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        qWarning("%s cannot be opened, the SIP stack runs without a log file: %s", path.c_str(),
                 fd < 0 ? std::strerror(errno) : "it is not a file");
        if (fd >= 0)
            close(fd);
        return {};
    }
    // The descriptor only proves the file can be opened for appending; the stack opens it again by
    // name.
    close(fd);
    return path;
}
