#include "crash_stack.h"

#include <csignal>
#include <cstddef>
#include <sys/mman.h>

namespace {

// The handler's deepest path (dump writer, unwinder) needs well under this.
constexpr size_t kCrashStackBytes = 128 * 1024;

struct ThreadCrashStack {
    bool checked = false;
    void* base = nullptr; // ours to give back; null when the thread had one already

    ~ThreadCrashStack() {
        if (!base)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(base, kCrashStackBytes);
    }
};

thread_local ThreadCrashStack t_crashStack;

} // namespace

void ProvideCrashStack() {
    ThreadCrashStack& own = t_crashStack;
    if (own.checked)
        return;
    own.checked = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;
    void* base = mmap(nullptr, kCrashStackBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED)
        return;
    stack_t alt{};
    alt.ss_sp = base;
    alt.ss_size = kCrashStackBytes;
    if (sigaltstack(&alt, nullptr) != 0) {
        munmap(base, kCrashStackBytes);
        return;
    }
    own.base = base;
}
