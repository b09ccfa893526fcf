#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Watches a named pipe while a test runs code that must never open it: if
// the code has not finished within the given seconds, the watch opens the
// pipe's other end and closes it again, so that an open waiting on it
// returns and the test fails instead of hanging. Stop() ends the watch.
class PipeWatch {
public:
    PipeWatch(std::string path, int seconds);
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Ends the watch; true when it had to release a waiting open.
    bool Stop();

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    bool released_ = false;
    std::thread thread_;
};
