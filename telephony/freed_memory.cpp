#include "freed_memory.h"

#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<QTimer> g_timer;
// The free memory the allocator kept at the last trim, or less since, when
// some of it was taken again.
std::size_t g_keptFree = 0;

std::size_t KeptFree() {
    return mallinfo2().fordblks;
}

void Check() {
    const std::size_t kept = KeptFree();
    if (kept < g_keptFree + kFreedMemoryTrimBytes) {
        g_keptFree = std::min(g_keptFree, kept);
        return;
    }
    // The pages stay counted as free memory of the allocator's, but no
    // longer take room in the system's.
    malloc_trim(0);
    g_keptFree = kept;
}

} // namespace

void StartFreedMemoryTrim() {
    g_keptFree = KeptFree();
    g_timer = std::make_unique<QTimer>();
    QObject::connect(g_timer.get(), &QTimer::timeout, &Check);
    g_timer->start(kFreedMemoryCheckMs);
}

void StopFreedMemoryTrim() {
    g_timer.reset();
}
