#include "ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <mutex>

namespace {
// Qt's posted-event queue is locked inside the Qt libraries, where
// ThreadSanitizer does not see it. In sanitizer builds the poster holds this
// mutex while it queues and the UI thread takes it before the call: a lock the
// sanitizer does see, standing for the queue's own.
std::mutex g_queueSeen;
} // namespace
#endif

bool OnUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PostToUiThread(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
#if defined(__SANITIZE_THREAD__)
    const std::lock_guard queueing(g_queueSeen);
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            { const std::lock_guard queued(g_queueSeen); }
            fn();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
#endif
}

void RunOnUiThread(std::function<void()> fn) {
    if (OnUiThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    PostToUiThread(std::move(fn));
}
