#pragma once

// The crash handler installs itself before main() runs. A fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on any thread writes a dump
// "<program folder><program file>.<seconds since 1970>.dmp" holding the signal,
// the fault address, the crashing thread's registers, a backtrace and the
// memory map, then ends the process with exit code 0 without saving anything.

// True once the handlers are in place. The start-up code refers to it, so
// every program that runs PrepareUserFiles() carries the installer.
extern const bool g_crashHandlerInstalled;
