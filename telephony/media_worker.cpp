#include "media_worker.h"

#include "crash_stack.h"
#include "wake_channel.h"

#include <pjsua-lib/pjsua.h>

#include <atomic>

namespace {

struct MediaWorker {
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    pj_thread_t* thread = nullptr;
    pj_ioqueue_t* ioqueue = nullptr;
    WakeChannel wake; // on the media endpoint's ioqueue
};

MediaWorker g_media;

int WorkerMain(void*) {
    ProvideCrashStack();
    while (!g_media.stop) {
        pj_time_val wait{0, static_cast<long>(kMediaWorkerLongestWaitMs)};
        pj_time_val_normalize(&wait);
        // A failed poll pauses briefly rather than spinning, as pjmedia's
        // own worker would.
        if (pj_ioqueue_poll(g_media.ioqueue, &wait) < 0)
            pj_thread_sleep(10);
    }
    return 0;
}

} // namespace

int StartMediaWorker() {
    if (g_media.running)
        return PJ_EEXISTS;
    pjmedia_endpt* endpoint = pjsua_get_pjmedia_endpt();
    // pjsua gives a media endpoint with an ioqueue of its own one thread,
    // which polls every 10 ms; this worker polls it instead.
    pj_status_t status = pjmedia_endpt_stop_threads(endpoint);
    if (status != PJ_SUCCESS)
        return status;
    g_media.ioqueue = pjmedia_endpt_get_ioqueue(endpoint);
    pj_pool_t* pool = pjsua_pool_create("media_worker", 512, 512);
    if (!pool)
        return PJ_ENOMEM;
    status = g_media.wake.open(pool, g_media.ioqueue);
    if (status != PJ_SUCCESS)
        return status;
    g_media.stop = false;
    status = pj_thread_create(pool, "media_worker", &WorkerMain, nullptr, 0, 0, &g_media.thread);
    if (status != PJ_SUCCESS) {
        g_media.thread = nullptr;
        g_media.wake.close();
        return status;
    }
    g_media.running = true;
    return PJ_SUCCESS;
}

void StopMediaWorker() {
    if (!g_media.running)
        return;
    g_media.running = false;
    g_media.stop = true;
    g_media.wake.wake();
    pj_thread_join(g_media.thread);
    pj_thread_destroy(g_media.thread);
    g_media.thread = nullptr;
    g_media.wake.close();
}

void WakeMediaWorker() {
    if (g_media.running)
        g_media.wake.wake();
}
