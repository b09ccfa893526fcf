#include "carried_files.h"

#include "carried_data.h"
#include "folders.h"
#include "message_box.h"
#include "replace_file.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Anything at the path counts, even a dangling link or a folder.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

bool WriteCarriedFile(const std::string& path, CarriedResource resource) {
    const QByteArray bytes = CarriedData(FileName(resource));
    // The database holds the account passwords.
    const mode_t mode = resource == CarriedResource::TemplateDatabase ? 0600 : 0644;
    if (ReplaceFileWith(path, bytes.constData(), static_cast<size_t>(bytes.size()), mode))
        return true;
    qWarning("%s cannot be written: %s", path.c_str(), std::strerror(errno));
    return false;
}

bool ExtractResourceFile(const std::string& path, CarriedResource resource, bool overwrite) {
    if (!overwrite) {
        // The user's database is never replaced, not even when it cannot be
        // read: opening the database deals with such a file.
        const bool keep =
            resource == CarriedResource::TemplateDatabase ? Exists(path) : CanOpenForReading(path);
        if (keep)
            return true;
    }
    if (WriteCarriedFile(path, resource))
        return true;
    ShowMessageBox(nullptr, QStringLiteral("Please run as Administrator.."), QString(), MsgButtons::Ok,
                   MsgIcon::Error);
    return false;
}

void PrepareUserFiles() {
    FindProgramFolders();
    ExtractResourceFile(UserFilePath("qmx1.dat"), CarriedResource::RingTone, false);
    ExtractResourceFile(UserFilePath("qmx3.dat"), CarriedResource::TemplateDatabase, false);
    ExtractResourceFile(UserFilePath("qmx2.dat"), CarriedResource::SkinArchive, true);
}
