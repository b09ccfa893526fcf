/*
 * Wakes a thread blocked in a pjlib ioqueue poll. open makes a nonblocking datagram socket pair,
 * registers the read end on the ioqueue and keeps one asynchronous one-byte-buffer read
 * outstanding. wake, from any thread, sends one byte on the write end. OnRead, run by the polling
 * thread, clears pending_ and re-arms the read, so pending_ folds any number of wakes into one
 * datagram in flight.
 */
#include "wake_channel.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

pj_status_t WakeChannel::open(pj_pool_t* pool, pj_ioqueue_t* ioqueue) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return PJ_STATUS_FROM_OS(errno);
    writeFd_ = fds[1];
    pj_ioqueue_callback callbacks{};
    callbacks.on_read_complete = &WakeChannel::OnRead;
    const pj_status_t status = pj_ioqueue_register_sock(pool, ioqueue, fds[0], this, &callbacks, &key_);
    if (status != PJ_SUCCESS) {
        ::close(fds[0]);
        close();
        return status;
    }
    pj_ioqueue_op_key_init(&op_, sizeof op_);
    pending_ = false;
    armRead();
    return PJ_SUCCESS;
}

void WakeChannel::close() {
    if (key_)
        pj_ioqueue_unregister(key_); // closes the read end
    key_ = nullptr;
    if (writeFd_ >= 0)
        ::close(writeFd_);
    writeFd_ = -1;
}

void WakeChannel::wake() {
    if (pending_.exchange(true))
        return;
    const char byte = 0;
    // A failed send clears the flag again, so a later wake retries instead of waiting on a read
    // that has nothing to receive.
    if (send(writeFd_, &byte, 1, MSG_DONTWAIT) != 1)
        pending_ = false;
}

void WakeChannel::armRead() {
    pj_ssize_t size = sizeof buffer_;
    pj_ioqueue_recv(key_, &op_, buffer_, &size, PJ_IOQUEUE_ALWAYS_ASYNC);
}

void WakeChannel::OnRead(pj_ioqueue_key_t* key, pj_ioqueue_op_key_t*, pj_ssize_t bytesRead) {
    auto* channel = static_cast<WakeChannel*>(pj_ioqueue_get_user_data(key));
    // Cleared before the next read is armed: a wake-up sent in between waits
    // in the socket and ends the next poll at once.
    channel->pending_ = false;
    if (bytesRead >= 0)
        channel->armRead();
}
