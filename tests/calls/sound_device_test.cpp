// Without a sound card the null device clocks the conference bridge only
// while a call has media: at rest and while a call rings nothing runs, and
// the device's clock thread ends with the last call.
#include "call_flow.h"
#include "sound_device.h"

#include <QDir>
#include <QFile>

namespace {

// Threads of this process named "clock": the null device's clock.
int ClockThreads() {
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "clock")
            ++count;
    }
    return count;
}

bool DeviceRunning(bool running) {
    return WaitFor(
        [running] { return NullSoundDeviceRunning() == running && ClockThreads() == (running ? 1 : 0); },
        10s);
}

TEST_F(CallFlow, NullDeviceRunsOnlyWhileAnAnsweredCallHasMedia) {
    StartWithCaller("call_caller.xml");
    EXPECT_TRUE(DeviceRunning(false)) << "at rest";
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    PumpEventsFor(300ms);
    EXPECT_TRUE(DeviceRunning(false)) << "while the call rings";

    DialOrAnswer();
    EXPECT_TRUE(DeviceRunning(true)) << "answered";
    // The caller hangs up two seconds later.
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    EXPECT_TRUE(DeviceRunning(false)) << "after the call";
    ExpectSippPassed();
}

TEST_F(CallFlow, NullDeviceStartsAndStopsWithEachCall) {
    StartWithPeer("call_callee.xml",
                  {"-set", "early", "180", "-set", "mport", QString::number(media_.port())}, 3);
    for (const char* number : {"1001", "1002"}) {
        SCOPED_TRACE(number);
        Dial(number);
        EXPECT_TRUE(DeviceRunning(true));
        // SIPp hangs up two seconds after answering.
        ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
        EXPECT_TRUE(DeviceRunning(false));
    }
    ExpectSippPassed();
}

} // namespace
