/*
 * Checks one program file name for something that is not a regular file. When the run may write,
 * it renames that thing aside and tells the user through a log line and a message box.
 */
#include "odd_files.h"

#include "folders.h"
#include "keep_aside.h"
#include "message_box.h"
#include "storage.h"

#include <QString>
#include <cerrno>
#include <cstring>

bool KeepOddFileAside(const std::string& path, const char* part) {
    const std::string name = path + part;
    const std::string kind = OddFileKind(name);
    if (kind.empty())
        return true;
    // A read-only run tries no move; aside stays empty, so the failure branch reports it.
    const std::string aside = StorageReadOnly() ? std::string() : KeepPartAside(path, part);
    if (aside.empty()) {
        // errno is saved before qWarning and restored, so callers can still read why the move
        // failed.
        const int error = errno;
        qWarning("%s is %s, not a file: it is left as it is and not used (%s)", name.c_str(), kind.c_str(),
                 StorageReadOnly() ? "the run writes nothing" : std::strerror(error));
        errno = error;
        return false;
    }
    const QString text =
        QStringLiteral("%1 is %2, not a file: the program does not use it.\n\n"
                       "It has been kept unchanged as %3.")
            .arg(QString::fromStdString(name), QString::fromStdString(kind), QString::fromStdString(aside));
    qWarning("%s", qPrintable(text));
    ShowMessageBox(nullptr, text, QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Warning);
    return true;
}
