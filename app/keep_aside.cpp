/*
 * Moves a database and its journals aside under one fresh time-stamped name, and renames back the
 * finished moves when one fails. FreeName checks all four parts, so the new name suits each of
 * them.
 */
#include "keep_aside.h"

#include "folders.h"

#include <QDateTime>
#include <cerrno>
#include <cstdio>

namespace {

// The journals first, the file itself last.
const char* const kParts[] = {"-journal", "-wal", "-shm", ""};

// A name is taken when any of the four files exists under it, even as a dangling link.
bool NameIsFree(const std::string& name) {
    for (const char* part : kParts)
        if (PathExists(name + part))
            return false;
    return true;
}

std::string FreeName(const std::string& path) {
    const std::string stamped =
        path + "." + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    std::string name = stamped;
    // The plain stamp is tried first, then stamp-2, stamp-3 and so on.
    for (int n = 2; !NameIsFree(name); ++n)
        name = stamped + "-" + std::to_string(n);
    return name;
}

} // namespace

std::string KeepAside(const std::string& path, std::vector<std::string>& moved) {
    moved.clear();
    const std::string aside = FreeName(path);
    std::vector<const char*> done;
    for (const char* part : kParts) {
        if (!PathExists(path + part))
            continue;
        if (rename((path + part).c_str(), (aside + part).c_str()) != 0) {
            const int error = errno;
            // Parts go back to their old names; errno is then restored from the failed rename,
            // because these calls may change it.
            for (const char* back : done)
                rename((aside + back).c_str(), (path + back).c_str());
            moved.clear();
            errno = error;
            return {};
        }
        done.push_back(part);
        moved.push_back(aside + part);
    }
    return aside;
}

std::string KeepPartAside(const std::string& path, const char* part) {
    // FreeName checks every part, so this one part's new name collides with none of them.
    const std::string aside = FreeName(path) + part;
    if (rename((path + part).c_str(), aside.c_str()) != 0)
        return {};
    return aside;
}
