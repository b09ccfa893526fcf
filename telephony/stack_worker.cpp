#include "stack_worker.h"

#include "crash_stack.h"
#include "wake_channel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <atomic>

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
    WakeChannel wake; // on the stack's ioqueue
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

    status = g_worker.wake.open(pool, pjsip_endpt_get_ioqueue(endpoint));
    if (status != PJ_SUCCESS)
        return status;
    g_worker.stop = false;
    status = pj_thread_create(pool, "sip_worker", &WorkerMain, nullptr, 0, 0, &g_worker.thread);
    if (status != PJ_SUCCESS) {
        g_worker.thread = nullptr;
        g_worker.wake.close();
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
    g_worker.wake.wake();
    pj_thread_join(g_worker.thread);
    pj_thread_destroy(g_worker.thread);
    g_worker.thread = nullptr;
    g_worker.wake.close();
}

void WakeSipWorker() {
    if (g_worker.running)
        g_worker.wake.wake();
}

void WakeSipWorkerForNewTimers() {
    if (!g_worker.running)
        return;
    long long next = 0;
    if (NextTimerMs(next) && next < g_worker.wakeAtMs)
        g_worker.wake.wake();
}
