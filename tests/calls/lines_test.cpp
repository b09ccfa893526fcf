// Line data, line switching, the dial pad and recording as far as they work
// without a running stack.
#include "call_window.h"
#include "lines.h"
#include "recording.h"
#include "telephony_host.h"
#include "tones.h"

#include <gtest/gtest.h>

namespace {

// Line state lives in globals shared by every test in the process, so SetUp frees every call slot
// (-1) and blanks every line record and the current line before each test.
class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& id : g_callIds)
            id = -1;
        for (auto& record : g_lines)
            record = LineRecord{};
        g_currentLine = 0;
    }
    TelephonyHost host_;
    CallWindow window_;
};

struct IconCase {
    const char* name;
    int kind;
    const char* selected;
    const char* normal;
};

void PrintTo(const IconCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the icon cases on the Lines fixture, so the line globals are reset for each case.
class LineIcons : public Lines, public ::testing::WithParamInterface<IconCase> {};

TEST_P(LineIcons, SetsAllFourPictures) {
    const IconCase& c = GetParam();
    SetLineIcon(2, c.kind);
    EXPECT_EQ(window_.attribute("line_2", "selectedimage"), c.selected);
    for (const char* attr : {"normalimage", "hotimage", "focusedimage"})
        EXPECT_EQ(window_.attribute("line_2", attr), c.normal) << attr;
    EXPECT_TRUE(window_.attribute("line_1", "selectedimage").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineIcons,
    ::testing::Values(IconCase{"Idle", 0, "iconbutton_down.bmp", "iconbutton_hot.bmp"},
                      IconCase{"InProgress", 1, "iconbutton_down_do.bmp", "iconbutton_hot_do.bmp"},
                      IconCase{"Connected", 2, "iconbutton_down_con.bmp", "iconbutton_hot_con.bmp"}),
    [](const ::testing::TestParamInfo<IconCase>& p) { return std::string(p.param.name); });

TEST_F(Lines, IdlePictureFreesTheLineAndZeroesItsRecord) {
    g_callIds[2] = 7;
    g_lines[2] = LineRecord{QStringLiteral("来电请求"), QStringLiteral("1001"), 3};
    SetLineIcon(3, kLineInProgress);
    EXPECT_EQ(g_callIds[2], 7);
    SetLineIcon(3, kLineIdle);
    EXPECT_EQ(g_callIds[2], -1);
    EXPECT_TRUE(g_lines[2].status_text.isEmpty());
    EXPECT_TRUE(g_lines[2].dial_text.isEmpty());
    EXPECT_EQ(g_lines[2].call_state, 0);
}

TEST_F(Lines, NoLineOrUnknownKindChangesNothing) {
    g_callIds[0] = 4;
    SetLineIcon(0, kLineIdle); // a call on no line
    SetLineIcon(1, 3);
    SetLineIcon(4, kLineIdle); // the layout has no fourth button
    EXPECT_EQ(g_callIds[0], 4);
    EXPECT_TRUE(window_.attribute("line_1", "selectedimage").isEmpty());
    // FindLineOfCall answers the 0-based slot holding the call, or -1 when no slot holds it.
    EXPECT_EQ(FindLineOfCall(4), 0);
    EXPECT_EQ(FindLineOfCall(9), -1);
}

TEST_F(Lines, IncomingCallClaimsCurrentLineThenFirstIdle) {
    g_currentLine = 1;
    EXPECT_EQ(ClaimLineForIncomingCall(10), 1);
    EXPECT_EQ(ClaimLineForIncomingCall(11), 0);
    EXPECT_EQ(ClaimLineForIncomingCall(12), 2);
    EXPECT_EQ(ClaimLineForIncomingCall(13), -1);
    EXPECT_EQ(g_callIds[0], 11);
    EXPECT_EQ(g_callIds[1], 10);
    EXPECT_EQ(g_callIds[2], 12);
}

TEST_F(Lines, SwitchingKeepsEachLinesNumberAndStatus) {
    // Line 1 busy with a number on show; line 2 idle.
    g_callIds[0] = 5;
    g_lines[0].status_text = QStringLiteral("呼叫建立：00:00:00");
    window_["edit_dialnum"].text = QStringLiteral("1001");
    window_["edit_dialnum"].visible = true;
    window_["last_callhis_list"].visible = false;

    SelectLine(2);
    EXPECT_EQ(g_currentLine, 1);
    EXPECT_EQ(g_lines[0].dial_text, "1001");
    EXPECT_EQ(window_.attribute("line_2", "selected"), "true");
    EXPECT_TRUE(window_.text("edit_dialnum").isEmpty());
    EXPECT_TRUE(window_.text("stat_callout").isEmpty());
    EXPECT_TRUE(window_.visible("last_callhis_list"));
    EXPECT_FALSE(window_.visible("edit_dialnum"));
    EXPECT_EQ(host_.armedTimers().count(kDurationTimerId), 0u);

    SelectLine(1);
    EXPECT_EQ(window_.text("edit_dialnum"), "1001");
    EXPECT_EQ(window_.text("stat_callout"), "呼叫建立：00:00:00");
    EXPECT_TRUE(window_.visible("edit_dialnum"));
    EXPECT_FALSE(window_.visible("last_callhis_list"));
    // Back on a line with a call, the duration timer (1000) and the meter timer (100) are armed
    // again.
    const auto timers = host_.armedTimers();
    EXPECT_EQ(timers.at(kDurationTimerId), 1000);
    EXPECT_EQ(timers.at(kMeterTimerId), 100);
}

TEST_F(Lines, SelectingALineWithoutButtonDoesNothing) {
    window_.remove("line_3");
    SelectLine(3);
    EXPECT_EQ(g_currentLine, 0);
    SelectLine(0);
    EXPECT_EQ(g_currentLine, 0);
}

TEST_F(Lines, DialPadBuildsTheNumberUpToThirtyDigits) {
    for (int i = 0; i < 30; ++i)
        PressDigit(QChar(u'0' + i % 10));
    EXPECT_EQ(window_.text("edit_dialnum"), "012345678901234567890123456789");
    EXPECT_TRUE(window_.visible("edit_dialnum"));
    EXPECT_FALSE(window_.visible("last_callhis_list"));
    PressDigit(u'#'); // the 31st empties it
    EXPECT_TRUE(window_.text("edit_dialnum").isEmpty());
    PressDigit(u'*'); // the 32nd starts a new number
    EXPECT_EQ(window_.text("edit_dialnum"), "*");
}

TEST_F(Lines, DigitOnBusyLineLeavesTheNumberAlone) {
    g_callIds[0] = 3;
    window_["edit_dialnum"].text = QStringLiteral("1001");
    // Slot 0 holds a call and the current line is 0, so the digit does not join the number.
    PressDigit(u'5');
    EXPECT_EQ(window_.text("edit_dialnum"), "1001");
}

TEST_F(Lines, WithoutTelephonyDialDoesNothingAndHangUpClearsTheLine) {
    window_["edit_dialnum"].text = QStringLiteral("1001");
    // Without a running stack no call starts, so focus and status are left as they were.
    DialOrAnswer();
    EXPECT_TRUE(window_.focused.empty());
    EXPECT_TRUE(window_.text("stat_callout").isEmpty());

    window_["stat_callout"].text = QStringLiteral("x");
    window_["mic_detect"].attributes["value"] = QStringLiteral("40");
    // Hanging up resets the form even with no call: number and status cleared, history shown, mic
    // level set to 0, and the recent list loaded once.
    HangUpCurrentLine();
    EXPECT_TRUE(window_.text("edit_dialnum").isEmpty());
    EXPECT_TRUE(window_.text("stat_callout").isEmpty());
    EXPECT_TRUE(window_.visible("last_callhis_list"));
    EXPECT_FALSE(window_.visible("edit_dialnum"));
    EXPECT_EQ(window_.attribute("mic_detect", "value"), "0");
    EXPECT_EQ(host_.recentListLoads, 1);
    EXPECT_EQ(CurrentCallDuration(), 0);
}

TEST_F(Lines, RecordingThatCannotStartShowsTheErrorAndStaysOff) {
    // With no stack the recording file cannot be made. The result is one box with the error and an
    // empty caption, and no recording indicator changes.
    ToggleRecording();
    ASSERT_EQ(host_.boxes().size(), 1u);
    EXPECT_EQ(host_.boxes()[0].text, "创建录音文件失败，请检查路径参数..");
    EXPECT_TRUE(host_.boxes()[0].caption.isEmpty());
    EXPECT_FALSE(g_recording);
    EXPECT_FALSE(window_.visible("rcd_stat"));
    EXPECT_TRUE(window_.attribute("call_rcd", "normalimage").isEmpty());

    window_.remove("call_rcd");
    // Once the call_rcd button is gone, a toggle reports nothing more.
    ToggleRecording();
    EXPECT_EQ(host_.boxes().size(), 1u);
}

TEST(RecordingPath, FormatsFolderAndLocalTime) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 2 becomes 03 in the name; tm_year counts from 1900.
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(RecordingFilePath("/home/u/rec", t), "/home/u/rec/rcd_2024_03_05_070809.wav");
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(RecordingFilePath("/home/u/rec/", t), "/home/u/rec/rcd_2024_03_05_070809.wav");
    // 255 bytes fit, 256 do not.
    const std::string suffix = "/rcd_2024_03_05_070809.wav";
    // The suffix is 26 bytes. A folder of 1 + 228 bytes gives 229 + 26 = 255 in all; one byte more
    // of folder makes 256, and the result is an empty path.
    EXPECT_FALSE(RecordingFilePath("/" + std::string(255 - suffix.size() - 1, 'a'), t).empty());
    EXPECT_TRUE(RecordingFilePath("/" + std::string(256 - suffix.size() - 1, 'a'), t).empty());
}

} // namespace
