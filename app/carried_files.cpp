#include "carried_files.h"

#include "carried_data.h"
#include "folders.h"
#include "message_box.h"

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

void WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0)
            return; // a full disk is not reported
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

bool ExtractResourceFile(const std::string& path, CarriedResource resource, bool overwrite) {
    if (!overwrite && CanOpenForReading(path))
        return true;

    const QByteArray bytes = CarriedData(FileName(resource));
    // The database holds the account passwords.
    const bool privateFile = resource == CarriedResource::TemplateDatabase;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0644);
    if (fd < 0) {
        ShowMessageBox(nullptr, QStringLiteral("Please run as Administrator.."), QString(), MsgButtons::Ok,
                       MsgIcon::Error);
        return false;
    }
    if (privateFile)
        fchmod(fd, 0600);
    WriteAll(fd, bytes);
    close(fd);
    return true;
}

void PrepareUserFiles() {
    FindProgramFolders();
    ExtractResourceFile(UserFilePath("qmx1.dat"), CarriedResource::RingTone, false);
    ExtractResourceFile(UserFilePath("qmx3.dat"), CarriedResource::TemplateDatabase, false);
    ExtractResourceFile(UserFilePath("qmx2.dat"), CarriedResource::SkinArchive, true);
}
