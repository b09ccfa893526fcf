#pragma once

#include <string>
#include <vector>

// Collects what goes through pj_log while it lives (sender and text only).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const;
    bool Contains(const std::string& text) const;
    std::string All() const;
};
