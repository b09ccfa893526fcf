/*
 * Resets these five fatal signals to their default action, dropping any installed handler.
 */
#include "default_crash_handling.h"

#include <csignal>
#include <initializer_list>

void RestoreDefaultCrashHandling() {
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(sig, SIG_DFL);
}
