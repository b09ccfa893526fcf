#include "carried_files.h"

#include "carried_data.h"
#include "folders.h"
#include "keep_aside.h"
#include "message_box.h"
#include "odd_files.h"
#include "paths.h"
#include "regular_file.h"
#include "replace_file.h"
#include "storage.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* FileName(CarriedResource resource) {
    switch (resource) {
    case CarriedResource::RingTone:
        return "qmx1.dat";
    case CarriedResource::SkinArchive:
        return "qmx2.dat";
    case CarriedResource::TemplateDatabase:
        return "qmx3.dat";
    }
    return "";
}

bool CanOpenForReading(const std::string& path) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Anything at the path counts, even a dangling link or a folder.
// Journals whose database is gone would be played into a new database at
// their name: they are kept aside first.
bool KeepLeftoverJournalsAside(const std::string& path) {
    std::vector<std::string> moved;
    if (KeepAside(path, moved).empty())
        return false;
    for (const std::string& name : moved)
        qWarning("a journal without its database has been kept aside as %s", name.c_str());
    return true;
}

} // namespace

bool WriteCarriedFile(const std::string& path, CarriedResource resource) {
    const QByteArray bytes = CarriedData(FileName(resource));
    const bool database = resource == CarriedResource::TemplateDatabase;
    // The database holds the account passwords.
    const mode_t mode = database ? 0600 : 0644;
    if ((!database || PathExists(path) || KeepLeftoverJournalsAside(path)) &&
        ReplaceFileWith(path, bytes.constData(), static_cast<size_t>(bytes.size()), mode))
        return true;
    const int error = errno;
    qWarning("%s cannot be written: %s", path.c_str(), std::strerror(error));
    errno = error;
    return false;
}

bool ExtractResourceFile(const std::string& path, CarriedResource resource, bool overwrite) {
    if (resource == CarriedResource::TemplateDatabase) {
        // The user's database is never replaced, not even when it cannot be
        // read: opening the database deals with such a file.
        if (!overwrite && PathExists(path))
            return true;
    } else if (!KeepOddFileAside(path, "")) {
        // Where it stays, a link is never written through, nor replaced.
        return false;
    } else if (!overwrite && CanOpenForReading(path)) {
        return true;
    }
    // A run that cannot write has said so once; it writes nothing more.
    if (StorageReadOnly())
        return false;
    if (WriteCarriedFile(path, resource))
        return true;
    if (IsStorageError(errno)) {
        MakeStorageReadOnly("The folder " + g_appDataDir, errno);
        return false;
    }
    ShowMessageBox(nullptr, QStringLiteral("Please run as Administrator.."), QString(), MsgButtons::Ok,
                   MsgIcon::Error);
    return false;
}

void PrepareUserFiles() {
    FindProgramFolders();
    DecideWhetherStorageIsWritable();
    if (!StorageReadOnly())
        for (const char* name : {"qmx1.dat", "qmx2.dat", "qmx3.dat"})
            RemoveLeftoverTemporaryFiles(UserFilePath(name));
    ExtractResourceFile(UserFilePath("qmx1.dat"), CarriedResource::RingTone, false);
    ExtractResourceFile(UserFilePath("qmx3.dat"), CarriedResource::TemplateDatabase, false);
    ExtractResourceFile(UserFilePath("qmx2.dat"), CarriedResource::SkinArchive, true);

    // A run that cannot write says so when the main window is set up, with
    // what became of the database; without a skin archive there will be no
    // window, and no run to speak of.
    const std::string skin = UserFilePath("qmx2.dat");
    if (StorageReadOnly() && PathExists(skin) && OddFileKind(skin).empty())
        return;
    if (const std::string notice = TakeStorageNotice(); !notice.empty())
        TellStorageNotice(notice, false);
}
