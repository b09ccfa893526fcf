#pragma once

#include <string>

// Fills g_programDir (folder of the running program, with a trailing '/') and
// g_appDataDir ($XDG_DATA_HOME/qzvphone, or ~/.local/share/qzvphone, without
// one) and creates the data folder when it is missing. A folder that cannot be
// found or made is not reported: the paths are then built from what is known.
void FindProgramFolders();

// A per-user file's path: g_appDataDir and the name joined by one '/'.
std::string UserFilePath(const char* fileName);

// Whether anything has that name: a file, a folder, or a link, even one that
// points nowhere.
bool PathExists(const std::string& path);

// What stands at path when it is not a regular file ("a symbolic link", "a
// folder", "a named pipe", "a socket", "a device"); empty when it is a regular
// file or nothing is there. A link is never followed, so it counts as such a
// thing whatever it leads to (a file elsewhere, nothing, a folder). Such a
// thing is never opened by the program: opening a pipe waits for a writer for
// good, and writing through a link would change a file outside the folder.
std::string OddFileKind(const std::string& path);
