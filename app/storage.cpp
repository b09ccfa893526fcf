#include "storage.h"

#include "folders.h"
#include "message_box.h"
#include "paths.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool g_readOnly = false;

} // namespace

bool StorageReadOnly() {
    return g_readOnly;
}

void MakeStorageReadOnly(const std::string& what, int error) {
    if (g_readOnly)
        return;
    g_readOnly = true;
    const QString text = QStringLiteral("%1 cannot be written: %2.\n\n"
                                        "The program runs, but it stores nothing: settings, accounts, calls "
                                        "and contacts of this session will not be kept.")
                             .arg(QString::fromStdString(what), QString::fromLocal8Bit(std::strerror(error)));
    qWarning("%s", qPrintable(text));
    ShowMessageBox(nullptr, text, QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Warning);
}

void ResetStorage() {
    g_readOnly = false;
}

void DecideWhetherStorageIsWritable() {
    ResetStorage();
    if (access(g_appDataDir.c_str(), W_OK | X_OK) != 0) {
        MakeStorageReadOnly("The folder " + g_appDataDir, errno);
        return;
    }
    const std::string database = UserFilePath("qmx3.dat");
    if (access(database.c_str(), R_OK) == 0 && access(database.c_str(), W_OK) != 0)
        MakeStorageReadOnly("The database file " + database, errno);
}

bool IsStorageError(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

std::string StackLogFile() {
    if (g_readOnly)
        return {};
    const std::string path = UserFilePath("qmx_log.dat");
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("%s cannot be opened, the SIP stack runs without a log file: %s", path.c_str(),
                 std::strerror(errno));
        return {};
    }
    close(fd);
    return path;
}
