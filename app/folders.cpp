/*
 * Finds the running program's folder through /proc/self/exe and the per-user data folder from
 * XDG_DATA_HOME, HOME or the password entry, and creates the data folder. It also answers path
 * questions through lstat, so links are never followed. FindProgramFolders must run before
 * UserFilePath, which joins onto g_appDataDir as it stands.
 */
#include "folders.h"

#include "paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ExecutableFolder() {
    char buf[4096];
    // readlink adds no terminator, so the string is built from its count n; a failure (-1) or an
    // empty result gives no folder.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    const std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // Keeps the trailing slash: "/opt/q/qzvphone" gives "/opt/q/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string HomeFolder() {
    // An empty HOME counts as unset and falls back to the password entry.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string DataHome() {
    // Relative values are invalid and are ignored, as desktop programs do.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

// mkdir -p; the last level holds the user's passwords and is kept private.
void MakeFolders(const std::string& path) {
    // Makes each prefix that ends before a '/', then the whole path: for "/a/b" it makes "/a"
    // (0755), then "/a/b" (0700). Starting at 1 skips the empty root prefix.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        const mode_t mode = pos == path.size() ? 0700 : 0755;
        // Stops at the first level that can be neither made nor found; a last level that already
        // exists keeps its mode.
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return;
    }
}

} // namespace

void FindProgramFolders() {
    g_programDir = ExecutableFolder();
    const std::string dataHome = DataHome();
    g_appDataDir = dataHome.empty() ? std::string() : dataHome + "/qzvphone";
    if (!g_appDataDir.empty())
        MakeFolders(g_appDataDir);
}

std::string UserFilePath(const char* fileName) {
    return g_appDataDir + "/" + fileName;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string OddFileKind(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    // What remains, character or block special, is reported as a device.
    return "a device";
}
