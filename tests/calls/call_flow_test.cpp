// Calls end to end: the telephony core started as the program starts it, its
// account registered through the cipher relay with SIPp, which plays the
// called party on 127.0.0.1.
#include "call_flow.h"
#include "lines.h"
#include "pipe_watch.h"
#include "recording.h"
#include "rtp_peer.h"
#include "settings.h"
#include "sipp_process.h"
#include "tones.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Follows one outgoing call through each state: placed, ringing with local ring-back, and
// connected with the duration and meter timers armed. The far end's BYE then ends it, and the
// history row keeps the number with a length between 1 and 5 seconds around SIPp's two-second
// hang-up.
TEST_F(CallFlow, AnsweredCallEndedByByeLeavesRowWithItsLength) {
    StartWithCallee("call_callee.xml");
    Dial("1001");
    EXPECT_EQ(window_.text("stat_callout"), "呼叫处理中..");
    EXPECT_NE(g_callIds[0], -1);
    EXPECT_EQ(window_.focused, "btn_dial");

    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    // While the call rings, the row's answered field reads 2; after the call it reads 1, as
    // checked below.
    EXPECT_EQ(LastHistoryRow().answered, 2);
    EXPECT_EQ(window_.attribute("line_1", "selectedimage"), "iconbutton_down_do.bmp");
    EXPECT_NE(g_ringPlayerId, -1) << "local ring-back";

    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    EXPECT_EQ(window_.attribute("line_1", "selectedimage"), "iconbutton_down_con.bmp");
    EXPECT_EQ(host_.armedTimers().count(kDurationTimerId), 1u);
    EXPECT_EQ(host_.armedTimers().count(kMeterTimerId), 1u);
    // Ring-back stops once the call connects, and the player id going back to -1 marks that.
    ASSERT_TRUE(WaitFor([] { return g_ringPlayerId == -1; }, 5s));

    // SIPp hangs up after two seconds.
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    EXPECT_TRUE(window_.text("stat_callout").isEmpty());
    EXPECT_TRUE(window_.visible("last_callhis_list"));
    EXPECT_EQ(window_.attribute("line_1", "selectedimage"), "iconbutton_down.bmp");
    // Only the duration timer is checked for disarming here; the meter timer is not.
    EXPECT_EQ(host_.armedTimers().count(kDurationTimerId), 0u);

    const HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.number, "1001");
    EXPECT_EQ(row.type, 1);
    EXPECT_EQ(row.answered, 1);
    EXPECT_GE(std::stoi(row.length), 1);
    EXPECT_LE(std::stoi(row.length), 5);
    ExpectSippPassed();
}

// Given "183", the callee sends early media before it answers. The tone text and answered value 3
// must be seen in the same poll, and sawEarly keeps that result once it is true.
TEST_F(CallFlow, EarlyMediaShowsToneTextAndMarksRow) {
    StartWithCallee("call_callee.xml", "183");
    Dial("1002");
    bool sawEarly = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (window_.text("stat_callout") == QStringLiteral("呼叫建立：提示音") &&
                LastHistoryRow().answered == 3)
                sawEarly = true;
            return sawEarly;
        },
        15s));
    // The local ring-back player stays off during early media.
    EXPECT_EQ(g_ringPlayerId, -1);
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    // The early-media mark 3 gives way to 1 once the call has been answered.
    EXPECT_EQ(LastHistoryRow().answered, 1);
    ExpectSippPassed();
}

TEST_F(CallFlow, BusyCalleeLeavesTheLineIdle) {
    StartWithCallee("call_busy.xml");
    Dial("1003");
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    // Lets the window updates that follow the call's end land before the image is checked.
    PumpEventsFor(200ms);
    EXPECT_EQ(window_.attribute("line_1", "selectedimage"), "iconbutton_down.bmp");
    const HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.number, "1003");
    EXPECT_EQ(row.answered, 0);
    EXPECT_EQ(row.length, "0");
    ExpectSippPassed();
}

// A digit pressed during a call plays a local key tone. It also reaches the far end as an RTP
// telephone-event packet (payload type 101) whose first byte, the event code, is 7.
TEST_F(CallFlow, DigitDuringCallReachesFarEndAsTelephoneEvent) {
    StartWithCallee("call_callee.xml");
    Dial("1004");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    // The dial field is filled beforehand so the check below shows that a digit pressed during a
    // call is not appended to it.
    window_["edit_dialnum"].text = QStringLiteral("1004");
    PressDigit(u'7');
    EXPECT_NE(g_keyToneSlot, -1);
    EXPECT_EQ(window_.text("edit_dialnum"), "1004");
    ASSERT_TRUE(WaitFor(
        [this] {
            // Takes in what has reached the test's RTP peer before the packets received so far are
            // scanned.
            media_.drain();
            for (const auto& packet : media_.received())
                if (packet.payloadType == 101 && packet.firstByte == 7)
                    return true;
            return false;
        },
        5s));
    // Stopping the key tone releases both its conference slot and its port.
    StopKeyTone();
    EXPECT_EQ(g_keyToneSlot, -1);
    EXPECT_EQ(g_keyTonePort, nullptr);
}

TEST_F(CallFlow, RecordingDuringCallHoldsTheFarEndsAudio) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    StartWithCallee("call_callee.xml");
    g_settings.rcd_path = folder.path().toStdString();
    Dial("1005");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));

    const pjsua_call_id call = g_callIds[0];
    // The first toggle starts recording into rcd_path; the second toggle, below, stops it and
    // closes the file.
    ToggleRecording();
    ASSERT_TRUE(g_recording);
    EXPECT_TRUE(window_.visible("rcd_stat"));
    EXPECT_EQ(window_.attribute("call_rcd", "normalimage"), "rcd_start.png");
    // 50 packets at 20 ms apiece make one second of tone.
    for (int i = 0; i < 50; ++i) { // one second of tone
        media_.sendTone();
        PumpEventsFor(20ms);
    }
    // The tone goes back to where the program sends from.
    ASSERT_GT(media_.sent(), 0u);
    pjsua_stream_stat received{};
    // The wait's result is not asserted; if some packets never arrived, the equality below reports
    // how many did.
    WaitFor(
        [&] {
            return pjsua_call_get_stream_stat(call, 0, &received) == PJ_SUCCESS &&
                   received.rtcp.rx.pkt >= media_.sent();
        },
        2s);
    EXPECT_EQ(received.rtcp.rx.pkt, media_.sent())
        << "the call received " << received.rtcp.rx.pkt << " of the " << media_.sent() << " packets sent";
    ToggleRecording();
    EXPECT_FALSE(g_recording);
    EXPECT_FALSE(window_.visible("rcd_stat"));
    EXPECT_EQ(window_.attribute("call_rcd", "normalimage"), "rcd_stop.png");

    // Exactly one file must exist, named rcd_ followed by the date and a six-digit time.
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("rcd_*.wav")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rcd_\\d{4}_\\d{2}_\\d{2}_\\d{6}\\.wav$"))
                    .match(files[0])
                    .hasMatch());
    // Both sides of a call: readable by its owner only.
    struct stat info {};
    ASSERT_EQ(stat(folder.filePath(files[0]).toLocal8Bit().constData(), &info), 0);
    // Only the owner's read and write bits, 0600, may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(folder.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    ASSERT_GT(wav.size(), 44);
    // Reads little-endian, the byte order the RIFF format uses for its numbers.
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8);
    };
    auto u32 = [&](int at) {
        return static_cast<unsigned>(u16(at)) | static_cast<unsigned>(u16(at + 2)) << 16;
    };
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    // In the 44-byte header, offsets 20, 22, 24 and 34 hold the format, channel count, sample rate
    // and bits per sample.
    EXPECT_EQ(u16(20), 1);      // PCM
    EXPECT_EQ(u16(22), 1);      // mono
    EXPECT_EQ(u32(24), 16000u); // 16 kHz
    EXPECT_EQ(u16(34), 16);     // 16 bits
    int loudest = 0;
    // Samples start after the header. A peak above 2000 shows that the far end's tone reached the
    // file, not silence.
    for (int at = 44; at + 1 < wav.size(); at += 2)
        loudest = std::max(loudest, std::abs(static_cast<int16_t>(u16(at))));
    EXPECT_GT(loudest, 2000);
}

// Something already at the recording's name (a link to a file elsewhere or
// to nothing, a named pipe) is never written through nor waited on: the
// recording does not start, the user is told, and it stays as it was.
TEST_F(CallFlow, RecordingNeverWritesThroughWhatStandsAtItsName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString();
    // The victim file holds known data, which a write through a link would change.
    const std::string victim = dir + "/victim.txt";
    // Nothing is ever created at nowhere, so a recording that followed the dangling link would
    // make it exist.
    const std::string nowhere = dir + "/nowhere";
    Start(PickFreeUdpPort());
    g_settings.rcd_path = dir + "/rec";
    ASSERT_EQ(mkdir(g_settings.rcd_path.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<void(const std::string& at)> plant;
    };
    const Case cases[] = {
        {"a link to a file",
         [&](const std::string& at) { ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0); }},
        {"a link to nothing",
         [&](const std::string& at) { ASSERT_EQ(symlink(nowhere.c_str(), at.c_str()), 0); }},
        {"a named pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(QString::fromStdString(victim));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("someone's data");
        }
        // Every second the start of the recording may fall in.
        const std::time_t now = std::time(nullptr);
        std::vector<std::unique_ptr<PipeWatch>> watches;
        // The recording's name carries the time to the second. One name is therefore planted for
        // each second from one before now to five after: seven names, which the count of 7 below
        // relies on.
        for (std::time_t t = now - 1; t <= now + 5; ++t) {
            std::tm local{};
            localtime_r(&t, &local);
            const std::string at = RecordingFilePath(g_settings.rcd_path, local);
            c.plant(at);
            // Stop returning true is reported as the recording having waited on the pipe.
            watches.push_back(std::make_unique<PipeWatch>(at, 20));
        }
        const size_t boxes = host_.boxes().size();

        ToggleRecording();
        // If the toggle ran past the last planted second, its name could have been free and the
        // case would prove nothing.
        ASSERT_LE(std::time(nullptr), now + 5);

        for (const auto& watch : watches)
            EXPECT_FALSE(watch->Stop()) << "the recording waited on the pipe";
        EXPECT_FALSE(g_recording);
        // Exactly one new message box appears, and it carries the file-creation failure text.
        ASSERT_EQ(host_.boxes().size(), boxes + 1);
        EXPECT_EQ(host_.boxes().back().text, "创建录音文件失败，请检查路径参数..");
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "someone's data");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(nowhere)));
        EXPECT_EQ(
            QDir(QString::fromStdString(g_settings.rcd_path)).entryList(QDir::Files | QDir::System).size(),
            7);
        // The planted entries are cleared and the folder is made again, empty, so the next case
        // starts with every name free.
        QDir(QString::fromStdString(g_settings.rcd_path)).removeRecursively();
        ASSERT_EQ(mkdir(g_settings.rcd_path.c_str(), 0700), 0);
    }
}

// A number with a space makes no valid request URI, so the stack refuses the call at once. The log
// must then hold the error line followed by a line naming the target URI, both with the reason
// text and numeric status of PJSIP_EINVALIDREQURI.
TEST_F(CallFlow, CallTheStackRefusesIsLoggedWithItsStatusAndReason) {
    StartWithCallee("call_callee.xml");
    Dial("10 01"); // no valid request URI
    EXPECT_EQ(g_callIds[0], -1);
    char reason[PJ_ERR_MSG_SIZE];
    const auto reasonOf = [&reason](pj_status_t status) {
        const pj_str_t text = pj_strerror(status, reason, sizeof reason);
        return std::string(text.ptr, static_cast<std::size_t>(text.slen));
    };
    const std::string invalidUri = reasonOf(PJSIP_EINVALIDREQURI);
    // Shutting down flushes the buffered log before the file is read.
    ShutdownTelephony(); // the stack writes its log through a buffer
    QFile file(QString::fromStdString(home_.file("qmx_log.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(file.readAll());
    const QRegularExpression line(
        QStringLiteral("main_dlg +Error making/answer call: (.+) \\[status=(\\d+)\\]\n"
                       "[^\\n]*main_dlg +sip:10 01@\\S+: (.+) \\[status=(\\d+)\\]"));
    const QRegularExpressionMatch match = line.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.right(2000).toStdString();
    EXPECT_EQ(match.captured(1).toStdString(), invalidUri);
    EXPECT_EQ(match.captured(2).toInt(), PJSIP_EINVALIDREQURI);
    // The second log line must repeat the first line's reason and status.
    EXPECT_EQ(match.captured(3), match.captured(1));
    EXPECT_EQ(match.captured(4), match.captured(2));
}

} // namespace

namespace {

// Pools the stack's pool factory has handed out and not yet taken back.
std::size_t StackPoolsInUse() {
    // pjsua's factory is the first member of its caching pool.
    const auto* cache = reinterpret_cast<const pj_caching_pool*>(pjsua_get_pool_factory());
    // used_count is the number of pools handed out and not yet taken back.
    return cache->used_count;
}

// A first press and stop before the baseline keep one-time allocations out of the count. After
// that, 1000 presses cycling through digits 0 to 9 may leave at most two more pools in use.
TEST_F(CallFlow, KeyTonesGiveTheirMemoryBack) {
    Start(PickFreeUdpPort());
    PressDigit(u'1');
    StopKeyTone();
    PumpEventsFor(100ms);
    const std::size_t before = StackPoolsInUse();
    for (int i = 0; i < 1000; ++i)
        PressDigit(QChar(u'0' + i % 10));
    StopKeyTone();
    PumpEventsFor(200ms); // the bridge lets go of the last generators
    EXPECT_EQ(g_keyToneSlot, -1);
    EXPECT_EQ(g_keyTonePort, nullptr);
    // Every generator and its bridge entry own pools; kept, they would add thousands.
    EXPECT_LE(StackPoolsInUse(), before + 2);
}

} // namespace
