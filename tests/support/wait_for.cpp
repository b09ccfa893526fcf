/*
 * Waits for a condition while running the Qt event loop, so timers, process signals and queued
 * calls go on during a test's wait.
 */
#include "wait_for.h"

#include <QCoreApplication>
#include <QThread>

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Each turn handles events for at most 20 ms, checks the condition, then sleeps 5 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        // The condition is checked after each turn's events and before the deadline test, so a
        // condition that comes true on the last turn still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(5);
    }
}

void PumpEventsFor(std::chrono::milliseconds duration) {
    // The condition is never true, so this pumps until the time is up.
    WaitFor([] { return false; }, duration);
}
