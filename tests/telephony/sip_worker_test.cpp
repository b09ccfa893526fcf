// The stack's one worker thread: the program's own, the only thread that
// polls the stack's SIP side, woken for timers that the UI thread schedules
// while it sleeps, and gone before the stack is destroyed. Beside it the
// program's one media thread receives RTP, in place of the media endpoint's.

#include "stack_worker.h"
#include "telephony_start.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using SipWorkerThread = TelephonyStart;

QStringList ThreadNames() {
    QStringList names;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

TEST_F(SipWorkerThread, OneNamedWorkerOneMediaWorkerAndBothJoinedAtShutdown) {
    Start(PickFreeUdpPort());
    // The workers name themselves as they start.
    WaitFor(
        [] {
            const QStringList names = ThreadNames();
            return names.contains(QStringLiteral("sip_worker")) &&
                   names.contains(QStringLiteral("media_worker"));
        },
        5s);
    const QStringList running = ThreadNames();
    EXPECT_EQ(running.count(QStringLiteral("sip_worker")), 1) << running.join(u' ').toStdString();
    EXPECT_EQ(running.count(QStringLiteral("media_worker")), 1) << running.join(u' ').toStdString();
    EXPECT_FALSE(running.contains(QStringLiteral("pjsua_0")));
    EXPECT_FALSE(running.contains(QStringLiteral("media")));
    ShutdownTelephony();
    const QStringList left = ThreadNames();
    EXPECT_FALSE(left.contains(QStringLiteral("sip_worker")));
    EXPECT_FALSE(left.contains(QStringLiteral("media_worker")));
}

struct TimerRun {
    std::atomic<bool> done{false};
    std::atomic<pid_t> thread{0};
};

void NoteTimerRun(void* data) {
    auto* run = static_cast<TimerRun*>(data);
    run->thread = gettid();
    run->done = true;
}

// The worker sleeps in a long wait (no account, nothing due) when the UI
// thread schedules a short timer: the timer runs on the worker well before
// that wait would have ended.
TEST_F(SipWorkerThread, TimerScheduledFromTheUiThreadWakesTheSleepingWorker) {
    Start(PickFreeUdpPort());
    PumpEventsFor(500ms);
    for (int round = 0; round < 3; ++round) {
        TimerRun run;
        ASSERT_EQ(pjsua_schedule_timer2(&NoteTimerRun, &run, 20), PJ_SUCCESS);
        EXPECT_TRUE(WaitFor([&run] { return run.done.load(); },
                            std::chrono::milliseconds(kSipWorkerLongestWaitMs / 4)))
            << "round " << round;
        ASSERT_TRUE(WaitFor([&run] { return run.done.load(); },
                            2 * std::chrono::milliseconds(kSipWorkerLongestWaitMs)));
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(run.thread.load()));
        ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(comm.readAll()).trimmed(), QStringLiteral("sip_worker"));
        PumpEventsFor(300ms);
    }
}

} // namespace
