#pragma once

// The crash handler installs itself before main() runs; it is linked into a
// program as an object library (qzv_crash_handler), so linking is enough. A
// fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on any thread writes
// an owner-only dump "<program folder><program file>.<seconds since 1970>.dmp"
// holding the signal, the fault address, the crashing thread's registers, the
// memory map and the backtrace as raw addresses, then ends the process with
// exit code 0 without saving anything. The dump is always a new file: when the
// name is taken (an earlier dump, a link), "-2", "-3", ... follow the seconds.
// A stack overflow is caught on the threads that have an alternate stack
// (crash_stack.h).

// True once the handlers are in place.
extern const bool g_crashHandlerInstalled;
