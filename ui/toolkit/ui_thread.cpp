/*
 * Runs callables on the thread that owns the QCoreApplication, queuing them through its event loop
 * unless the caller is already there.
 */
#include "ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool OnUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PostToUiThread(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    // With no application object, the callable is silently dropped.
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void RunOnUiThread(std::function<void()> fn) {
    // Unlike PostToUiThread, a missing application makes the callable run at once on the calling
    // thread.
    if (OnUiThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    PostToUiThread(std::move(fn));
}
