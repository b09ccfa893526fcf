#include "crash_handler.h"

#include "crash_stack.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Everything reached from the handler is async-signal-safe (no allocation, no
// stdio, no locks but the spin flag below) except the unwinder behind
// backtrace(), which may take the dynamic loader's lock: it runs last, when
// all else is on disk, and a watchdog ends a handler that hangs.
namespace {

constexpr size_t kPathMax = 4096;
// A handler still running after this long has hung; SIGALRM ends the process.
constexpr unsigned kWatchdogSeconds = 10;
constexpr int kMaxFrames = 128;
constexpr int kDumpNameAttempts = 16;

struct CrashHandlerState {
    char dump_path[kPathMax + 64];
    char program_folder[kPathMax];
    char program_name[kPathMax];
};

CrashHandlerState g_crashRecord;
CrashHandlerState* g_crashState = nullptr;
// Crashes of two threads take turns; the first to finish ends the process.
std::atomic_flag g_crashLock = ATOMIC_FLAG_INIT;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "?";
}

// Fixed-size text builder for messages and file names.
class Text {
public:
    Text(char* buf, size_t size) : buf_(buf), size_(size) { buf_[0] = '\0'; }
    Text& operator<<(const char* s) {
        while (*s && len_ + 1 < size_)
            buf_[len_++] = *s++;
        buf_[len_] = '\0';
        return *this;
    }
    Text& operator<<(long long v) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        unsigned long long u =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative)
            *this << "-";
        char out[2] = {0, 0};
        while (n > 0) {
            out[0] = digits[--n];
            *this << out;
        }
        return *this;
    }
    size_t size() const { return len_; }
    const char* c_str() const { return buf_; }

private:
    char* buf_;
    size_t size_;
    size_t len_ = 0;
};

// Buffered writer to the dump file; remembers the first failing write.
class DumpWriter {
public:
    explicit DumpWriter(int fd) : fd_(fd) {}
    void Put(const char* s, size_t n) {
        while (n > 0) {
            if (used_ == sizeof buf_)
                Flush();
            const size_t take = n < sizeof buf_ - used_ ? n : sizeof buf_ - used_;
            std::memcpy(buf_ + used_, s, take);
            used_ += take;
            s += take;
            n -= take;
        }
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    void Dec(long long v) {
        char tmp[32];
        Text t(tmp, sizeof tmp);
        t << v;
        Put(t.c_str(), t.size());
    }
    void Hex(uintptr_t v) {
        static const char kDigits[] = "0123456789abcdef";
        char tmp[2 + 2 * sizeof v];
        tmp[0] = '0';
        tmp[1] = 'x';
        for (size_t i = 0; i < 2 * sizeof v; ++i)
            tmp[2 + i] = kDigits[(v >> (4 * (2 * sizeof v - 1 - i))) & 0xf];
        Put(tmp, sizeof tmp);
    }
    void Flush() {
        size_t done = 0;
        while (done < used_ && error_ == 0) {
            const ssize_t n = write(fd_, buf_ + done, used_ - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error_ = n < 0 ? errno : ENOSPC;
            else
                done += static_cast<size_t>(n);
        }
        used_ = 0;
    }
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    size_t used_ = 0;
    char buf_[1024];
};

void WriteRegisters(DumpWriter& out, const void* context) {
    out.Put("registers:\n");
    if (!context)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    static const char* const kNames[] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                         "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                         "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    static_assert(sizeof kNames / sizeof kNames[0] == NGREG);
    for (int i = 0; i < NGREG; ++i) {
        out.Put(kNames[i]);
        out.Put(" ");
        out.Hex(static_cast<uintptr_t>(uc->uc_mcontext.gregs[i]));
        out.Put("\n");
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.Put("x");
        out.Dec(i);
        out.Put(" ");
        out.Hex(uc->uc_mcontext.regs[i]);
        out.Put("\n");
    }
    out.Put("sp ");
    out.Hex(uc->uc_mcontext.sp);
    out.Put("\npc ");
    out.Hex(uc->uc_mcontext.pc);
    out.Put("\npstate ");
    out.Hex(uc->uc_mcontext.pstate);
    out.Put("\n");
#else
    out.Put("(not decoded on this machine)\n");
#endif
}

void CopyMemoryMap(DumpWriter& out) {
    out.Put("memory map:\n");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char chunk[1024];
    ssize_t n;
    while ((n = read(maps, chunk, sizeof chunk)) > 0)
        out.Put(chunk, static_cast<size_t>(n));
    close(maps);
}

// Raw return addresses, innermost first; the memory map above tells which
// file and offset each one belongs to. No symbol lookup here.
void WriteBacktrace(DumpWriter& out) {
    out.Put("backtrace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        out.Hex(reinterpret_cast<uintptr_t>(frames[i]));
        out.Put("\n");
    }
}

// Nothing may keep the handler from ending: SIGALRM in its default form (end
// the process) is armed before anything else.
void ArmWatchdog() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGALRM, &fallback, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(kWatchdogSeconds);
}

// "<folder><program>.<seconds>.dmp"; a later try in the same second gets
// "-<try>" after the seconds.
void MakeDumpFileName(CrashHandlerState& state, long long seconds, int attempt) {
    Text name(state.dump_path, sizeof state.dump_path);
    name << state.program_folder << state.program_name << "." << seconds;
    if (attempt > 1)
        name << "-" << static_cast<long long>(attempt);
    name << ".dmp";
}

// The dump is always a new file of its own: whatever already has its name
// (an earlier dump, someone's file, a link planted there) is left alone and
// the next name is tried.
int CreateDumpFile(CrashHandlerState& state) {
    const long long seconds = time(nullptr);
    int fd = -1;
    for (int attempt = 1; attempt <= kDumpNameAttempts; ++attempt) {
        MakeDumpFileName(state, seconds, attempt);
        fd = open(state.dump_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    return fd;
}

// Program folder (with its '/') and file name; both empty when the path of
// the program cannot be had, so the dump lands in the current directory.
void FindProgramPath(CrashHandlerState& state) {
    state.program_folder[0] = '\0';
    state.program_name[0] = '\0';
    const ssize_t n = readlink("/proc/self/exe", state.program_folder, sizeof state.program_folder - 1);
    if (n <= 0)
        return;
    state.program_folder[n] = '\0';
    char* slash = std::strrchr(state.program_folder, '/');
    if (!slash) {
        state.program_folder[0] = '\0';
        return;
    }
    Text name(state.program_name, sizeof state.program_name);
    name << slash + 1;
    slash[1] = '\0';
}

void ShowFailure(const char* text) {
    char line[kPathMax + 256];
    Text t(line, sizeof line);
    t << text << "\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, t.c_str(), t.size());
}

void WriteMiniDump(int sig, siginfo_t* info, void* context) {
    if (!g_crashState) {
        signal(sig, SIG_DFL);
        return; // the fault repeats and the system's handling decides
    }
    ArmWatchdog();
    while (g_crashLock.test_and_set(std::memory_order_acquire)) {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }

    CrashHandlerState& state = *g_crashState;
    FindProgramPath(state);

    char message[kPathMax + 256];
    message[0] = '\0';
    const int fd = CreateDumpFile(state);
    if (fd < 0) {
        Text(message, sizeof message) << "Failed to create the mini-dump file '" << state.dump_path
                                      << "' (error " << static_cast<long long>(errno) << ")";
    } else {
        DumpWriter out(fd);
        out.Put("qzvphone crash dump\nsignal ");
        out.Dec(sig);
        out.Put(" ");
        out.Put(SignalName(sig));
        out.Put(" code ");
        out.Dec(info ? info->si_code : 0);
        out.Put("\nfault address ");
        out.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
        out.Put("\nprocess ");
        out.Dec(getpid());
        out.Put(" thread ");
        out.Dec(static_cast<long long>(syscall(SYS_gettid)));
        out.Put("\n");
        WriteRegisters(out, context);
        CopyMemoryMap(out);
        out.Flush();
        WriteBacktrace(out);
        out.Flush();
        if (out.error() != 0) {
            Text(message, sizeof message) << "Failed to save the mini-dump file to '" << state.dump_path
                                          << "' (error " << static_cast<long long>(out.error()) << ")";
        }
        close(fd);
    }
    // No message box can be shown from here: the text goes to stderr.
    if (message[0])
        ShowFailure(message);
    _exit(0);
}

bool InstallCrashHandler() {
    g_crashState = &g_crashRecord;

    // The thread that starts the program; the others get theirs when they
    // first enter our code.
    ProvideCrashStack();

    // The first backtrace() loads the unwinder (libgcc_s); doing it here keeps
    // that load out of the handler.
    void* warm[2];
    backtrace(warm, 2);

    struct sigaction action {};
    action.sa_sigaction = WriteMiniDump;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int sig : kFatalSignals)
        sigaddset(&action.sa_mask, sig);
    for (const int sig : kFatalSignals)
        sigaction(sig, &action, nullptr);
    return true;
}

} // namespace

extern const bool g_crashHandlerInstalled = InstallCrashHandler();
