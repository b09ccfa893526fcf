#include "stack_worker.h"

#include "crash_stack.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct SipWorker {
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    pj_thread_t* thread = nullptr;
    pj_timer_heap_t* timers = nullptr;
    pj_lock_t* timerLock = nullptr;
    // When the worker's present wait ends at the latest, in pj_gettickcount
    // milliseconds.
    std::atomic<long long> wakeAtMs{0};
    // The wake-up channel: a datagram socket pair whose read end sits on the
    // stack's ioqueue. At most one wake-up datagram is on its way at a time.
    int wakeWriteFd = -1;
    pj_ioqueue_key_t* wakeKey = nullptr;
    pj_ioqueue_op_key_t wakeOp{};
    char wakeBuffer[8] = {};
    std::atomic<bool> wakePending{false};
    QMetaObject::Connection uiAwake;
    QMetaObject::Connection uiAboutToBlock;
};

SipWorker g_worker;

long long NowMs() {
    pj_time_val now;
    pj_gettickcount(&now);
    return PJ_TIME_VAL_MSEC(now);
}

// The stack's next timer, in the timer heap's own clock (pj_gettickcount).
bool NextTimerMs(long long& at) {
    pj_time_val next{};
    pj_lock_acquire(g_worker.timerLock);
    const bool found = pj_timer_heap_count(g_worker.timers) > 0 &&
                       pj_timer_heap_earliest_time(g_worker.timers, &next) == PJ_SUCCESS;
    pj_lock_release(g_worker.timerLock);
    if (found)
        at = PJ_TIME_VAL_MSEC(next);
    return found;
}

void Wake() {
    if (g_worker.wakePending.exchange(true))
        return;
    const char byte = 0;
    if (send(g_worker.wakeWriteFd, &byte, 1, MSG_DONTWAIT) != 1)
        g_worker.wakePending = false;
}

void OnWakeRead(pj_ioqueue_key_t*, pj_ioqueue_op_key_t*, pj_ssize_t bytesRead);

void ArmWakeRead() {
    pj_ssize_t size = sizeof g_worker.wakeBuffer;
    pj_ioqueue_recv(g_worker.wakeKey, &g_worker.wakeOp, g_worker.wakeBuffer, &size, PJ_IOQUEUE_ALWAYS_ASYNC);
}

void OnWakeRead(pj_ioqueue_key_t*, pj_ioqueue_op_key_t*, pj_ssize_t bytesRead) {
    // Cleared before the next read is armed: a wake-up sent in between waits
    // in the socket and ends the next wait at once.
    g_worker.wakePending = false;
    if (bytesRead >= 0)
        ArmWakeRead();
}

// How long the coming wait may last: until the next timer, at most the
// longest wait. The end is published before pjsua_handle_events looks at the
// timers again, so a timer scheduled after that look is compared with it.
unsigned PlanWait() {
    const long long now = NowMs();
    long long wait = kSipWorkerLongestWaitMs;
    long long next = 0;
    if (NextTimerMs(next))
        wait = std::clamp(next - now, 0LL, wait);
    g_worker.wakeAtMs = now + wait;
    return static_cast<unsigned>(wait);
}

int WorkerMain(void*) {
    ProvideCrashStack();
    while (!g_worker.stop) {
        // A failed poll (as pjsua's own worker does) pauses briefly rather
        // than spinning.
        if (pjsua_handle_events(PlanWait()) < 0)
            pj_thread_sleep(10);
    }
    return 0;
}

void CloseWakeChannel() {
    if (g_worker.wakeKey)
        pj_ioqueue_unregister(g_worker.wakeKey); // closes the read end
    g_worker.wakeKey = nullptr;
    if (g_worker.wakeWriteFd >= 0)
        close(g_worker.wakeWriteFd);
    g_worker.wakeWriteFd = -1;
}

pj_status_t OpenWakeChannel(pj_pool_t* pool, pj_ioqueue_t* ioqueue) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return PJ_STATUS_FROM_OS(errno);
    g_worker.wakeWriteFd = fds[1];
    pj_ioqueue_callback callbacks{};
    callbacks.on_read_complete = &OnWakeRead;
    const pj_status_t status =
        pj_ioqueue_register_sock(pool, ioqueue, fds[0], nullptr, &callbacks, &g_worker.wakeKey);
    if (status != PJ_SUCCESS) {
        close(fds[0]);
        CloseWakeChannel();
        return status;
    }
    pj_ioqueue_op_key_init(&g_worker.wakeOp, sizeof g_worker.wakeOp);
    g_worker.wakePending = false;
    ArmWakeRead();
    return PJ_SUCCESS;
}

} // namespace

int StartSipWorker() {
    if (g_worker.running)
        return PJ_EEXISTS;
    pjsip_endpoint* endpoint = pjsua_get_pjsip_endpt();
    pj_pool_t* pool = pjsua_pool_create("sip_worker", 512, 512);
    if (!pool)
        return PJ_ENOMEM;
    // The timer heap's lock becomes one the worker holds too, so that the
    // next timer can be read from any thread. The heap destroys the lock
    // with itself; the pool goes with the stack after that.
    g_worker.timers = pjsip_endpt_get_timer_heap(endpoint);
    pj_status_t status = pj_lock_create_recursive_mutex(pool, "sip_timers", &g_worker.timerLock);
    if (status != PJ_SUCCESS)
        return status;
    pj_timer_heap_set_lock(g_worker.timers, g_worker.timerLock, PJ_TRUE);

    status = OpenWakeChannel(pool, pjsip_endpt_get_ioqueue(endpoint));
    if (status != PJ_SUCCESS)
        return status;
    g_worker.stop = false;
    status = pj_thread_create(pool, "sip_worker", &WorkerMain, nullptr, 0, 0, &g_worker.thread);
    if (status != PJ_SUCCESS) {
        g_worker.thread = nullptr;
        CloseWakeChannel();
        return status;
    }
    g_worker.running = true;

    // The UI thread checks whenever its event loop wakes or is about to
    // sleep, that is after every event that may have made a stack call.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(app->thread())) {
            g_worker.uiAwake =
                QObject::connect(loop, &QAbstractEventDispatcher::awake, &WakeSipWorkerForNewTimers);
            g_worker.uiAboutToBlock =
                QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &WakeSipWorkerForNewTimers);
        }
    }
    return PJ_SUCCESS;
}

void StopSipWorker() {
    if (!g_worker.running)
        return;
    QObject::disconnect(g_worker.uiAwake);
    QObject::disconnect(g_worker.uiAboutToBlock);
    g_worker.running = false;
    g_worker.stop = true;
    Wake();
    pj_thread_join(g_worker.thread);
    pj_thread_destroy(g_worker.thread);
    g_worker.thread = nullptr;
    CloseWakeChannel();
}

void WakeSipWorker() {
    if (g_worker.running)
        Wake();
}

void WakeSipWorkerForNewTimers() {
    if (!g_worker.running)
        return;
    long long next = 0;
    if (NextTimerMs(next) && next < g_worker.wakeAtMs)
        Wake();
}
