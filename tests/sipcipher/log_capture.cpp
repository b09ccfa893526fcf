/*
 * Swaps pjlib's log writer for one that appends each line to a file-level vector, so a test can
 * search what the code under test logged. Every instance clears and shares that one vector. The
 * constructor sets level 3 and sender-only decoration, and the destructor restores pj_log_write.
 */
#include "log_capture.h"

#include <pj/log.h>

namespace {

std::vector<std::string> g_lines;

void Collect(int, const char* data, int len) {
    g_lines.emplace_back(data, static_cast<size_t>(len));
}

} // namespace

LogCapture::LogCapture() {
    g_lines.clear();
    pj_log_set_level(3);
    pj_log_set_decor(PJ_LOG_HAS_SENDER);
    pj_log_set_log_func(&Collect);
}

LogCapture::~LogCapture() {
    pj_log_set_log_func(&pj_log_write);
}

const std::vector<std::string>& LogCapture::lines() const {
    return g_lines;
}

bool LogCapture::Contains(const std::string& text) const {
    for (const std::string& line : g_lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string LogCapture::All() const {
    std::string all;
    for (const std::string& line : g_lines)
        all += line;
    return all;
}
