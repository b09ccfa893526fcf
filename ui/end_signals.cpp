#include "end_signals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The signal handler's pipe: read end, write end.
int g_endPipe[2] = {-1, -1};

struct EndRequest {
    std::function<void()> end;
    bool requested = false;
    bool ended = false;
    // Tries again while a window's own event loop runs, or the end is not
    // given yet.
    QTimer* retry = nullptr;
};
EndRequest g_request;

void OnEndSignal(int sig) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(sig);
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = write(g_endPipe[1], &byte, 1);
    errno = savedErrno;
}

// Popup menus and modal windows, innermost first, each closed as the user
// would close it, so that its own event loop returns.
void CloseNestedLoopWindows() {
    // Bounded: a window that refuses to close is tried again at the next tick.
    for (int i = 0; i < 16; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            continue;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void EndAtTopOfLoop() {
    CloseNestedLoopWindows();
    if (g_request.ended || !g_request.end || QThread::currentThread()->loopLevel() > 1)
        return;
    g_request.ended = true;
    g_request.retry->stop();
    g_request.end();
}

void OnEndPipeReadable() {
    char bytes[64];
    while (read(g_endPipe[0], bytes, sizeof bytes) > 0) {
        if (!g_request.requested)
            qInfo("SIG%s: the program ends as on quit", sigabbrev_np(bytes[0]));
        g_request.requested = true;
    }
    if (!g_request.ended && !g_request.retry->isActive())
        g_request.retry->start();
    EndAtTopOfLoop();
}

} // namespace

void CatchEndSignals() {
    if (g_endPipe[0] != -1)
        return;
    if (pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("the end signals are not caught: %s", std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { OnEndPipeReadable(); });
    g_request.retry = new QTimer(qApp);
    g_request.retry->setInterval(20);
    QObject::connect(g_request.retry, &QTimer::timeout, qApp, [] { EndAtTopOfLoop(); });

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : kEndSignals) {
        struct sigaction previous {};
        // A signal ignored from the start (nohup, a background job) stays
        // ignored.
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

void SetEndOnSignal(std::function<void()> end) {
    g_request.end = std::move(end);
}
