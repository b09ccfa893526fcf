#include "pipe_watch.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

PipeWatch::PipeWatch(std::string path, int seconds) : path_(std::move(path)) {
    thread_ = std::thread([this, seconds] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopped_; }))
            return;
        released_ = true;
        // Both ends at once: a reader and a writer waiting to open go on,
        // and the close gives a reader the end of the data.
        const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (fd >= 0)
            close(fd);
    });
}

PipeWatch::~PipeWatch() {
    Stop();
}

bool PipeWatch::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    done_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return released_;
}
