#include "replace_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file is named "<path>.tmp-" and six letters.
constexpr char kTempMarker[] = ".tmp-";
constexpr size_t kTempLetters = 6;

// The rename itself lives in the folder: flush that too so that it survives a
// power loss. A folder that cannot be flushed does not undo the write.
void SyncFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

bool ReplaceFileWith(const std::string& path, const char* data, size_t size, mode_t mode) {
    std::string temp = path + kTempMarker + std::string(kTempLetters, 'X');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held until the file has its name: a start that cleans up leaves a
    // locked temporary file alone.
    flock(fd, LOCK_EX);
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, data, size) && fsync(fd) == 0;
    if (written && rename(temp.c_str(), path.c_str()) == 0) {
        close(fd);
        SyncFolder(path);
        return true;
    }
    const int error = errno;
    unlink(temp.c_str());
    close(fd);
    errno = error;
    return false;
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + kTempMarker;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTempLetters || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string temp = folder + "/" + name;
        const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(temp.c_str());
        close(fd);
    }
    closedir(dir);
}
