#include "freed_memory.h"

#include <QTimer>
#include <malloc.h>
#include <pjsua-lib/pjsua.h>

#include <memory>

namespace {

std::unique_ptr<QTimer> g_timer;
// The most the stack's pools held since the last trim.
pj_size_t g_peakUsed = 0;

pj_size_t StackPoolsInUse() {
    // pjsua's pool factory is its caching pool's.
    auto* pools = reinterpret_cast<pj_caching_pool*>(pjsua_get_pool_factory());
    pj_lock_acquire(pools->lock);
    const pj_size_t used = pools->used_size;
    pj_lock_release(pools->lock);
    return used;
}

void Check() {
    const pj_size_t used = StackPoolsInUse();
    if (used >= g_peakUsed) {
        g_peakUsed = used;
        return;
    }
    if (g_peakUsed - used < kFreedMemoryTrimBytes)
        return;
    malloc_trim(0);
    g_peakUsed = used;
}

} // namespace

void StartFreedMemoryTrim() {
    g_peakUsed = StackPoolsInUse();
    g_timer = std::make_unique<QTimer>();
    QObject::connect(g_timer.get(), &QTimer::timeout, &Check);
    g_timer->start(kFreedMemoryCheckMs);
}

void StopFreedMemoryTrim() {
    g_timer.reset();
}
