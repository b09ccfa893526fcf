// Number entry in the main window: dial-pad buttons, keys, Backspace and
// Escape on an idle line, and all of it without telephony.
#include "main_window_fixture.h"

#include "controls.h"
#include "lines.h"
#include "main_window_hooks.h"
#include "recording.h"
#include "settings.h"
#include "stack.h"
#include "text_helpers.h"

#include <QTest>

namespace {

// Six keys clicked in order appear in the display in that order. A non-empty display replaces the
// recent-number list.
TEST_F(MainWindowTest, DialPadButtonsTypeTheirCharacter) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    for (const char* button : {"btn_num_1", "btn_num_2", "btn_num_*", "btn_num_#", "btn_num_0", "btn_num_9"})
        Click(button);
    EXPECT_EQ(Text("edit_dialnum"), "12*#09");
    EXPECT_TRUE(Visible("edit_dialnum"));
    EXPECT_FALSE(Visible("last_callhis_list"));
}

// One key press and the character it should append to a display holding "5". An empty typed string
// means the key adds nothing.
struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
};

TEST_F(MainWindowTest, KeysTypeDigitsStarAndHash) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // Shift+3 and Shift+8 type # and * whether the key comes as the symbol or as the digit. Keypad
    // digits stay digits even with Shift. Any Alt, Ctrl or Meta blocks typing, and a hash key
    // without Shift types nothing.
    const KeyCase cases[] = {
        {"top-row 3", Qt::Key_3, Qt::NoModifier, "3"},
        {"top-row 0", Qt::Key_0, Qt::NoModifier, "0"},
        {"Shift+3 as the layout reports it", Qt::Key_NumberSign, Qt::ShiftModifier, "#"},
        {"Shift+3 with the digit kept", Qt::Key_3, Qt::ShiftModifier, "#"},
        {"Shift+8 as the layout reports it", Qt::Key_Asterisk, Qt::ShiftModifier, "*"},
        {"Shift+8 with the digit kept", Qt::Key_8, Qt::ShiftModifier, "*"},
        {"8 alone", Qt::Key_8, Qt::NoModifier, "8"},
        {"keypad 7", Qt::Key_7, Qt::KeypadModifier, "7"},
        {"keypad 3 with Shift is still 3", Qt::Key_3, Qt::KeypadModifier | Qt::ShiftModifier, "3"},
        {"keypad multiply", Qt::Key_Asterisk, Qt::KeypadModifier, "*"},
        {"a hash key of its own", Qt::Key_NumberSign, Qt::NoModifier, ""},
        {"keypad divide", Qt::Key_Slash, Qt::KeypadModifier, ""},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, ""},
        {"letter", Qt::Key_A, Qt::NoModifier, ""},
        {"arrow", Qt::Key_Left, Qt::NoModifier, ""},
        {"Home", Qt::Key_Home, Qt::NoModifier, ""},
        {"Space", Qt::Key_Space, Qt::NoModifier, ""},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, ""},
        {"Alt+5", Qt::Key_5, Qt::AltModifier, ""},
        {"Ctrl+5", Qt::Key_5, Qt::ControlModifier, ""},
        {"Meta+5", Qt::Key_5, Qt::MetaModifier, ""},
        {"Alt+keypad 5", Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, ""},
        {"Ctrl+keypad multiply", Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier, ""},
        {"Alt+Shift+3", Qt::Key_NumberSign, Qt::AltModifier | Qt::ShiftModifier, ""},
        {"Ctrl+Shift+8", Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier, ""},
    };
    for (const KeyCase& c : cases) {
        // Each case starts from "5". A key that types gives, say, "53" for Key_3, and any other
        // key leaves "5".
        SetDisplay(QStringLiteral("5"));
        Key(c.key, c.modifiers);
        EXPECT_EQ(Text("edit_dialnum"), QStringLiteral("5") + QString::fromLatin1(c.typed)) << c.what;
    }
}

// Thirty characters fit. The thirty-first key press empties the display instead of appending, and
// the next key starts a new number, "7".
TEST_F(MainWindowTest, ThirtyCharactersFitTheThirtyFirstEmptiesTheDisplay) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    const QString thirty = QStringLiteral("123456789012345678901234567890");
    Type(thirty);
    EXPECT_EQ(Text("edit_dialnum"), thirty);
    Key(Qt::Key_4);
    EXPECT_EQ(Text("edit_dialnum"), "");
    Key(Qt::Key_7);
    EXPECT_EQ(Text("edit_dialnum"), "7");
}

// A number wider than the display loses its start, never the digits just
// typed; Backspace takes a digit that the user can see.
TEST_F(MainWindowTest, LongNumberShowsItsNewestDigits) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    struct Case {
        const char* what;
        int digits;
        bool typed; // else put there by another window
        bool cut;
    };
    const Case cases[] = {
        {"twelve digits fit", 12, true, false},
        {"twenty-five digits", 25, true, true},
        {"thirty digits, the most the dial pad takes", 30, true, true},
        {"thirty-one characters from another window", 31, false, true},
    };
    // Forty characters, "0123456789" four times; left(n) takes the first n of them as the number
    // for a case.
    const QString digits = QStringLiteral("0123456789").repeated(4);
    for (const Case& c : cases) {
        const QString number = digits.left(c.digits);
        // Escape clears the display between cases, so each number starts from empty.
        Key(Qt::Key_Escape);
        if (c.typed)
            Type(number);
        else
            SetDisplay(number);
        ASSERT_EQ(Text("edit_dialnum"), number) << c.what;
        Control* display = Find("edit_dialnum");
        // Checks the whole number first, then the number minus its last character after one
        // Backspace. In both cases the placed text must stay inside the display's width.
        for (const QString& shownNumber : {number, number.chopped(1)}) {
            const TextPlacement placed = display->GetTextPlacement();
            EXPECT_EQ(placed.cut, c.cut) << c.what;
            EXPECT_TRUE(placed.box.left() >= 0 && placed.box.right() <= display->width()) << c.what;
            if (!c.cut) {
                EXPECT_EQ(placed.shown, shownNumber) << c.what;
            } else {
                // A cut text starts with U+2026 and then shows the end of the number. For example,
                // 25 digits show as the ellipsis followed by at least their last 12 digits.
                ASSERT_TRUE(placed.shown.startsWith(QChar(0x2026)))
                    << c.what << ": " << placed.shown.toStdString();
                const QString kept = placed.shown.mid(1);
                EXPECT_TRUE(shownNumber.endsWith(kept)) << c.what << ": " << placed.shown.toStdString();
                EXPECT_GE(kept.size(), 12) << c.what;
            }
            Key(Qt::Key_Backspace);
        }
    }
}

TEST_F(MainWindowTest, BackspaceRemovesTheLastCharacterAndShowsTheListWhenEmpty) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Type(QStringLiteral("12"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text("edit_dialnum"), "1");
    EXPECT_TRUE(Visible("edit_dialnum"));
    EXPECT_FALSE(Visible("last_callhis_list"));

    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_FALSE(Visible("edit_dialnum"));
    EXPECT_TRUE(Visible("last_callhis_list"));

    // A third Backspace on an empty display changes nothing and keeps the list shown.
    Key(Qt::Key_Backspace); // nothing left: nothing changes
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_TRUE(Visible("last_callhis_list"));
}

TEST_F(MainWindowTest, BackspaceTakesAWholeCharacterOfAnyText) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // The added character takes two UTF-16 units in a QString. Backspace must remove both, leaving
    // "12".
    SetDisplay(QStringLiteral("12") + QString::fromUtf8("\xF0\x9F\x93\x9E")); // a character outside the BMP
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text("edit_dialnum"), "12");
    // Forty characters set directly. Backspace still removes only the last one, leaving 39, with
    // no cut to the thirty-character limit.
    SetDisplay(
        QStringLiteral("0123456789012345678901234567890123456789")); // longer than the dial rule allows
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text("edit_dialnum"), "012345678901234567890123456789012345678");
}

// Escape on an idle line empties the display and the outgoing status, and brings the list back. It
// asks no question and leaves the window shown.
TEST_F(MainWindowTest, EscapeOnAnIdleLineClearsTheLinesTexts) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Type(QStringLiteral("1001"));
    Find("stat_callout")->SetText(QStringLiteral("呼叫处理中.."));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_EQ(Text("stat_callout"), "");
    EXPECT_TRUE(Visible("last_callhis_list"));
    EXPECT_TRUE(window_->isVisible()) << "Escape never closes the main window";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindowTest, ReturnWithoutARegisteredAccountPlacesNoCall) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Type(QStringLiteral("1001"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(g_callIds[0], -1);
    EXPECT_EQ(Text("stat_callout"), "");
    EXPECT_EQ(Text("edit_dialnum"), "1001");
}

TEST_F(MainWindowTest, KeysTypedIntoAnotherWindowDialNothing) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // Keys sent to a separate top-level widget must not reach the main window's number entry.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_5);
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_FALSE(Visible("edit_dialnum"));
}

TEST_F(MainWindowTest, LevelSlidersSetTheSettings) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* mic = dynamic_cast<Slider*>(Find("slider_mic"));
    auto* spk = dynamic_cast<Slider*>(Find("slider_spk"));
    ASSERT_TRUE(mic && spk);
    mic->SetValue(70);
    // Notify raises the slider's value-changed event after SetValue, as a drag would. The mic
    // slider sets snd_rx_level and the speaker slider sets snd_tx_level.
    Notify("slider_mic", "valuechanged", 70);
    spk->SetValue(12);
    Notify("slider_spk", "valuechanged", 12);
    EXPECT_EQ(g_settings.snd_rx_level, 70);
    EXPECT_EQ(g_settings.snd_tx_level, 12);
    // The sound device's levels in the bridge follow at once.
    pjsua_conf_port_info device;
    ASSERT_EQ(pjsua_conf_get_port_info(0, &device), PJ_SUCCESS);
    // Port 0 of the conference bridge must carry the level that SliderToGain gives for the slider
    // value, within 1/128.
    EXPECT_NEAR(device.rx_level_adj, SliderToGain(70), 1.0 / 128); // the bridge keeps levels in 1/128 steps
    EXPECT_NEAR(device.tx_level_adj, SliderToGain(12), 1.0 / 128);
}

TEST_F(MainWindowTest, WithoutTelephonyTheDialPadStillEditsAndNothingCrashes) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // The start-up timer is killed first, then telephony is shut down. The dial pad, sliders,
    // recording button, timers and line options are then used with no stack running.
    window_->KillTimer(kStartupTimerId);
    ShutdownTelephony();
    ASSERT_FALSE(TelephonyRunning());

    Click("btn_num_4");
    Type(QStringLiteral("21"));
    Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(Text("edit_dialnum"), "421*");
    Key(Qt::Key_Return);
    Click("btn_dial");
    EXPECT_EQ(g_callIds[0], -1);

    auto* mic = dynamic_cast<Slider*>(Find("slider_mic"));
    mic->SetValue(55);
    Notify("slider_mic", "valuechanged", 55);
    Notify("slider_spk", "valuechanged", 40);
    EXPECT_EQ(g_settings.snd_rx_level, 55);

    Click("call_rcd");
    Click("call_rcd");
    EXPECT_FALSE(g_recording);
    // Three timers at 5 ms and a 50 ms wait let each fire several times while no stack is running.
    window_->SetTimer(kDurationTimerId, 5);
    window_->SetTimer(kMeterTimerId, 5);
    window_->SetTimer(kReregisterTimerId, 5);
    QTest::qWait(50);
    Click("line_2");
    EXPECT_EQ(g_currentLine, 1);
    Click("line_1");
    Key(Qt::Key_Escape);
    Click("btn_hang");
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_TRUE(Visible("last_callhis_list"));
}

TEST_F(MainWindowTest, CallerLineMovesTheNumberIntoTheDisplayOnAnIdleLine) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Find("stat_callin")->SetText(QStringLiteral("1002 来电"));
    // On an idle line, clicking the caller line moves the number before the space into the
    // display, empties the caller line and swaps the list for the display.
    Click("stat_callin");
    EXPECT_EQ(Text("edit_dialnum"), "1002");
    EXPECT_EQ(Text("stat_callin"), "");
    EXPECT_TRUE(Visible("edit_dialnum"));
    EXPECT_FALSE(Visible("last_callhis_list"));
}

TEST_F(MainWindowTest, CallerLineDoesNothingWhileTheLineHasACallOrItIsTooShort) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // A one-character caller line is too short to move, so the click leaves both texts as they
    // were.
    Find("stat_callin")->SetText(QStringLiteral("1"));
    Click("stat_callin");
    EXPECT_EQ(Text("stat_callin"), "1");
    EXPECT_EQ(Text("edit_dialnum"), "");

    Click("btn_dial"); // focus elsewhere, so the next click raises "setfocus" again
    Find("stat_callin")->SetText(QStringLiteral("1003 来电"));
    g_callIds[0] = 7; // the line is busy
    Click("stat_callin");
    g_callIds[0] = -1;
    EXPECT_EQ(Text("stat_callin"), "1003 来电");
    EXPECT_EQ(Text("edit_dialnum"), "");
}

} // namespace
