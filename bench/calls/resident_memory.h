#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// A field of /proc/self/status in kB, or -1 when it cannot be read.
inline long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// The process's resident memory in kB (VmRSS).
inline long ResidentKilobytes() {
    return StatusKilobytes("VmRSS");
}

// The most resident memory the process has had so far, in kB (VmHWM).
inline long PeakResidentKilobytes() {
    return StatusKilobytes("VmHWM");
}
