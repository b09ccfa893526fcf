#pragma once

#include <string>

// Something that is not a regular file (a symbolic link, a named pipe, a
// socket, a device, a folder) at path + part, one of the program's file
// names: it is never opened, and a link is never followed. Unless the run
// writes nothing, it is moved aside unchanged (a link as the link itself) to
// "<path>.<yyyyMMdd-HHmmss><part>" and the user is told once. True when
// nothing odd is left there.
bool KeepOddFileAside(const std::string& path, const char* part);
