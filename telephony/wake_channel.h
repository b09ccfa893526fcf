#pragma once

#include <pjlib.h>

#include <atomic>

// Ends an ioqueue poll from any thread: a datagram socket pair whose read end
// sits on the ioqueue. At most one wake-up datagram is on its way at a time,
// so waking costs one send at the most however often it is asked for.
class WakeChannel {
public:
    // Puts the read end on `ioqueue` (the thread that polls it, or none yet).
    pj_status_t open(pj_pool_t* pool, pj_ioqueue_t* ioqueue);
    // Takes the read end off its ioqueue and closes both ends.
    void close();
    // Ends the poll now under way, or the next one (any thread).
    void wake();

private:
    static void OnRead(pj_ioqueue_key_t* key, pj_ioqueue_op_key_t* op, pj_ssize_t bytesRead);
    void armRead();

    int writeFd_ = -1;
    pj_ioqueue_key_t* key_ = nullptr;
    pj_ioqueue_op_key_t op_{};
    char buffer_[8] = {};
    std::atomic<bool> pending_{false};
};
