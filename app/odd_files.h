#pragma once

#include <string>

// Something that is not a regular file (a named pipe, a socket, a device, a
// folder) at path + part, one of the program's file names: it is never
// opened. Unless the run writes nothing, it is moved aside unchanged to
// "<path>.<yyyyMMdd-HHmmss><part>" and the user is told once. True when
// nothing odd is left there.
bool KeepOddFileAside(const std::string& path, const char* part);
