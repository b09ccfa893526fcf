// Linked into the tests of ThreadSanitizer builds only.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child
// runs in the parent's memory, on the calling thread's sanitizer state,
// until it execs. ThreadSanitizer does not follow that: once a test has
// started SIPp or the relay, the main thread's lock operations are no longer
// seen, and every later access of the stack's shared state from the main
// thread is reported as a race against the SIP and media threads. Here such a
// clone is turned into a fork(), which the sanitizer does follow; forkfd's
// own fallback does the same (fork, then the child function), so QProcess
// sees what it expects. Every other clone goes to the C library.
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);

    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD)) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(fn(arg));
        // With CLONE_PIDFD the parent's tid slot receives a pidfd of the child.
        if (pid > 0 && (flags & CLONE_PIDFD))
            *reinterpret_cast<int*>(parentTid) = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        return pid;
    }

    using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<CloneFn>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
