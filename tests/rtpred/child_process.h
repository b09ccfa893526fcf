#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// A child program whose stdout (and optionally stderr) lines are collected.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, bool read_stderr = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The first line starting with `prefix` (without it), or "" after the timeout.
    std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    void Signal(int sig);
    // Exit code, or -1 when it had to be killed after the timeout.
    int Wait(std::chrono::milliseconds timeout);
    std::string Output();

private:
    void Read(int fd);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool closed_ = false;
    int exit_code_ = -2;
};
