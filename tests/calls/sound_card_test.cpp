// With a sound card the stack opens it when a call, a tone or the recorder is
// connected to it, and closes it once nothing has used it for
// kSoundAutoCloseSeconds. Whatever a call did (digits, ring tone, recording,
// hold and resume, either side hanging up), once no call remains the card is
// closed and the program falls quiet.
//
// The card is the test card of test_sound_card.h: a real ALSA device, paced
// like hardware, which the stack finds as a user's default device.
#include "call_flow.h"
#include "media_settings.h"
#include "recording.h"
#include "sound_device.h"
#include "test_sound_card.h"
#include "tones.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// Voluntary context switches of each thread of this process, by thread id:
// a thread that sleeps and is woken again counts one. Preemptions are left
// out: they follow the machine's load, not what the program asks for.
std::map<QString, long long> VoluntarySwitches() {
    std::map<QString, long long> switches;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                switches[tid] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return switches;
}

QString ThreadName(const QString& tid) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : tid;
}

// The threads of this process but the UI thread.
std::set<QString> OtherThreads() {
    std::set<QString> threads;
    for (const auto& [tid, count] : VoluntarySwitches()) {
        if (tid.toLongLong() != QCoreApplication::applicationPid())
            threads.insert(tid);
    }
    return threads;
}

struct WakeUps {
    double perSecond = 0;
    QString byThread; // "name: count" of each thread that woke
};

// Wake-ups of the program's threads over the given time: the UI thread
// (which sleeps in its event loop meanwhile) and every thread that is not
// among `others` (those the test process ran before the program started).
WakeUps Measure(std::chrono::milliseconds length, const std::set<QString>& others) {
    std::map<QString, long long> before = VoluntarySwitches();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long total = 0;
    WakeUps wakeUps;
    for (const auto& [tid, count] : VoluntarySwitches()) {
        if (others.count(tid) != 0 || count == before[tid])
            continue;
        total += count - before[tid];
        wakeUps.byThread += QStringLiteral(" %1: %2").arg(ThreadName(tid)).arg(count - before[tid]);
    }
    wakeUps.perSecond = double(total) / seconds;
    return wakeUps;
}

// The sounds in 16-bit mono samples at the bridge's rate, in order: runs of
// 1 ms blocks whose loudest sample stands out of silence, as (first ms,
// length in ms).
std::vector<std::pair<int, int>> Sounds(const QByteArray& samples) {
    const int perMs = kConferenceClockRate / 1000;
    const auto* data = reinterpret_cast<const int16_t*>(samples.constData());
    const int count = static_cast<int>(samples.size() / 2);
    std::vector<std::pair<int, int>> sounds;
    bool inSound = false;
    for (int block = 0; block + perMs <= count; block += perMs) {
        int loudest = 0;
        for (int i = block; i < block + perMs; ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(data[i])));
        const bool loud = loudest > 1000;
        if (loud && !inSound)
            sounds.emplace_back(block / perMs, 0);
        if (loud)
            ++sounds.back().second;
        inSound = loud;
    }
    return sounds;
}

bool CallMediaIs(pjsua_call_media_status status) {
    pjsua_call_info info;
    return g_callIds[0] != -1 && pjsua_call_get_info(g_callIds[0], &info) == PJ_SUCCESS &&
           info.media_status == status;
}

struct QuietCase;

class SoundCardCalls : public CallFlow, public ::testing::WithParamInterface<QuietCase> {
protected:
    void SetUp() override {
        CallFlow::SetUp();
        ASSERT_TRUE(card_.ok());
        card_.install();
        UseNullSoundDevice(false);
        // A sanitizer's runtime starts a thread of its own along with the
        // process's first thread: have that happen now, before the count.
        std::thread([] {}).join();
        testThreads_ = OtherThreads();
    }

    bool CardOpen() const { return pjsua_snd_is_active() && card_.playbackOpen(); }
    bool CardClosed() const { return !pjsua_snd_is_active() && !card_.playbackOpen(); }

    // A digit pressed now: what the card played from then on, its tone last.
    void PressDigitAndKeepItsTone(QChar digit) {
        PumpEventsFor(500ms); // the card has played what was on its way (ring-back)
        const qsizetype from = card_.played().size();
        PressDigit(digit);
        ASSERT_TRUE(CardOpen()) << "a key tone opens the card";
        PumpEventsFor(600ms);
        keyTone_ = card_.played().mid(from);
    }

    void StartWithCalleeUntilBye() {
        StartWithPeer("../mainwin_work/callee_until_bye.xml",
                      {"-set", "mport", QString::number(media_.port())}, 2);
    }

    void DialAndWaitConnected() {
        Dial("1001");
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    }

    bool WaitForLineIdle() {
        return WaitFor([] { return g_callIds[0] == -1; }, 20s);
    }

public:
    void DigitsThenFarEndHangsUp() {
        StartWithCallee("call_callee.xml"); // BYE two seconds after the answer
        DialAndWaitConnected();
        PressDigitAndKeepItsTone(u'5');
        ASSERT_TRUE(WaitForLineIdle());
    }

    void DigitsThenHangUpHere() {
        StartWithCalleeUntilBye();
        DialAndWaitConnected();
        PressDigitAndKeepItsTone(u'5');
        HangUpCurrentLine();
    }

    void NoDigitsFarEndHangsUp() {
        StartWithCallee("call_callee.xml");
        DialAndWaitConnected();
        ASSERT_TRUE(CardOpen()) << "the call's audio runs on the card";
        ASSERT_TRUE(WaitForLineIdle());
    }

    void DigitsTypedNoCall() {
        StartWithCallee("call_callee.xml"); // registrar only
        PressDigitAndKeepItsTone(u'5');
        // A pause in the typing longer than the card takes to be closed: it
        // stays open for the next digit.
        PumpEventsFor(std::chrono::seconds(kSoundAutoCloseSeconds) + 1500ms);
        ASSERT_TRUE(CardOpen()) << "closed between two digits";
        PressDigit(u'6');
        EXPECT_EQ(window_.text("edit_dialnum"), "56");
        sipp_.stop();
        PumpEventsFor(kKeyToneWithoutCallLinger); // the typing has stopped
    }

    void IncomingCallAnswered() {
        StartWithCaller("call_caller.xml"); // hangs up two seconds after the answer
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
        ASSERT_TRUE(CardOpen()) << "the ring tone plays on the card";
        DialOrAnswer();
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
        ASSERT_TRUE(WaitForLineIdle());
    }

    void IncomingCallCancelled() {
        StartWithCaller("call_caller_cancels.xml");
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
        ASSERT_TRUE(CardOpen()) << "the ring tone plays on the card";
        ASSERT_TRUE(WaitForLineIdle());
    }

    void RecordingDuringCall() {
        StartWithCallee("call_callee.xml");
        g_settings.rcd_path = recordings_.path().toStdString();
        DialAndWaitConnected();
        ToggleRecording();
        ASSERT_TRUE(g_recording);
        PumpEventsFor(500ms);
        ToggleRecording();
        ASSERT_TRUE(WaitForLineIdle());
    }

    void HoldAndResume() {
        StartWithCaller("call_caller_hold.xml"); // hangs up after the resume
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
        DialOrAnswer();
        ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
        ASSERT_TRUE(WaitFor([] { return CallMediaIs(PJSUA_CALL_MEDIA_ACTIVE); }, 10s));
        SelectLine(2);
        ASSERT_TRUE(WaitFor([] { return CallMediaIs(PJSUA_CALL_MEDIA_LOCAL_HOLD); }, 10s));
        SelectLine(1);
        ASSERT_TRUE(WaitForLineIdle());
    }

protected:
    TestSoundCard card_;
    QTemporaryDir recordings_;
    QByteArray keyTone_;
    std::set<QString> testThreads_;
};

struct QuietCase {
    const char* name;
    void (SoundCardCalls::*run)();
};

TEST_P(SoundCardCalls, CardClosesAndProgramFallsQuietOnceNoCallRemains) {
    (this->*GetParam().run)();
    if (HasFatalFailure())
        return;
    // The stack found the card: the calls above ran on it, not on the null device.
    EXPECT_GT(pjmedia_aud_dev_count(), 0u);
    int capture = 0;
    int playback = 0;
    pjsua_get_snd_dev(&capture, &playback);
    EXPECT_NE(capture, PJSUA_SND_NO_DEV);
    EXPECT_FALSE(NullSoundDeviceRunning());
    EXPECT_FALSE(card_.played().isEmpty()) << "the card played nothing";

    ASSERT_TRUE(WaitFor([] { return pjsua_call_get_count() == 0; }, 40s));
    const auto noCall = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([this] { return CardClosed(); }, 2s + std::chrono::seconds(kSoundAutoCloseSeconds)))
        << "the card is still open "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - noCall)
               .count()
        << " ms after the last call ended";
    const WakeUps rest = Measure(3s, testThreads_);
    RecordProperty("wake_ups_per_second_at_rest", std::to_string(rest.perSecond));
    EXPECT_LE(rest.perSecond, 10.0) << "wake-ups a second at rest; in 3 s:" << rest.byThread.toStdString();
    EXPECT_TRUE(CardClosed());

    if (!keyTone_.isNull()) {
        // The whole 100 ms tone reached the card, the last it played. (A
        // card whose clock the program fell behind gets it stretched by the
        // stack's delay buffer, so longer is no fault.)
        const auto sounds = Sounds(keyTone_);
        std::string played;
        for (const auto& [at, ms] : sounds)
            played += " " + std::to_string(ms) + " ms at " + std::to_string(at) + " ms;";
        ASSERT_FALSE(sounds.empty()) << "no key tone";
        EXPECT_GE(sounds.back().second, 90) << "key tone cut short; sounds after the digit:" << played;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CallFlow, SoundCardCalls,
    ::testing::Values(QuietCase{"DigitsThenFarEndHangsUp", &SoundCardCalls::DigitsThenFarEndHangsUp},
                      QuietCase{"DigitsThenHangUpHere", &SoundCardCalls::DigitsThenHangUpHere},
                      QuietCase{"NoDigitsFarEndHangsUp", &SoundCardCalls::NoDigitsFarEndHangsUp},
                      QuietCase{"DigitsTypedNoCall", &SoundCardCalls::DigitsTypedNoCall},
                      QuietCase{"IncomingCallAnswered", &SoundCardCalls::IncomingCallAnswered},
                      QuietCase{"IncomingCallCancelled", &SoundCardCalls::IncomingCallCancelled},
                      QuietCase{"RecordingDuringCall", &SoundCardCalls::RecordingDuringCall},
                      QuietCase{"HoldAndResume", &SoundCardCalls::HoldAndResume}),
    [](const ::testing::TestParamInfo<QuietCase>& param) { return param.param.name; });

} // namespace
