#include "child_process.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool read_stderr) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    if (read_stderr)
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    fd_ = pipe_fds[0];
    reader_ = std::thread([this] { Read(fd_); });
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && exit_code_ == -2)
        Wait(std::chrono::milliseconds(0));
    if (reader_.joinable())
        reader_.join();
    if (fd_ >= 0)
        close(fd_);
}

void ChildProcess::Read(int fd) {
    std::string pending;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            changed_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    if (!pending.empty())
        lines_.push_back(pending);
    closed_ = true;
    changed_.notify_all();
}

std::string ChildProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::string found;
    changed_.wait_for(lock, timeout, [&] {
        for (const std::string& l : lines_) {
            if (l.rfind(prefix, 0) == 0) {
                found = l.substr(prefix.size());
                return true;
            }
        }
        return closed_;
    });
    return found;
}

void ChildProcess::Signal(int sig) {
    if (pid_ > 0 && exit_code_ == -2)
        kill(pid_, sig);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return -1;
    if (exit_code_ != -2)
        return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exit_code_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            exit_code_ = -1;
            return exit_code_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ChildProcess::Output() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& l : lines_)
        all += l + "\n";
    return all;
}
