// What the user does in the main window: control notifications and keys.
#include "main_dlg.h"

#include "controls.h"
#include "dlg_addr.h"
#include "dlg_his.h"
#include "lines.h"
#include "message_box.h"
#include "recording.h"
#include "settings.h"
#include "stack.h"
#include "text_helpers.h"
#include "tones.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <algorithm>

namespace {

// The dial display and the last-call list share one place in the window, so exactly one of them is
// made visible; a control the layout lacks is skipped and the other is still set.
void ShowDisplayOrList(bool showDisplay, PaintManager& pm) {
    if (Control* list = pm.FindControl(QStringLiteral("last_callhis_list")))
        list->SetOwnVisible(!showDisplay);
    if (Control* display = pm.FindControl(QStringLiteral("edit_dialnum")))
        display->SetOwnVisible(showDisplay);
}

// The digit a key dials, or 0 for a key that dials nothing. Top-row 3 and 8
// with Shift give "#" and "*"; the keypad has digits and "*" but no "#".
char DigitOfKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (!keypad && shift && key == Qt::Key_3)
            return '#';
        if (!keypad && shift && key == Qt::Key_8)
            return '*';
        // A plain digit maps by its offset from Key_0, e.g. Key_7 gives '7'. Keypad 3 and 8 with
        // Shift also land here, since the '#' and '*' cases above require no keypad modifier.
        return static_cast<char>('0' + (key - Qt::Key_0));
    }
    // A lone asterisk key with neither keypad nor Shift dials nothing.
    if (key == Qt::Key_Asterisk && (keypad || shift))
        return '*';
    // What Shift+3 gives on the keyboard, with the key's own code lost.
    if (key == Qt::Key_NumberSign && shift && !keypad)
        return '#';
    return 0;
}

} // namespace

// Dispatches on the notification type first, then on the sender, and every handled type returns at
// once. Window buttons are matched by pointer and all other controls by layout name. A
// notification without a sender is ignored.
void CMainDlgWnd::Notify(const TNotify& msg) {
    Control* sender = msg.pSender;
    if (!sender)
        return;
    const QString name = sender->GetName();
    const QString& type = msg.sType;

    // "setfocus" stands in for a click on the two status lines: the caller line calls the number
    // back, and the extension line opens the outgoing-account menu.
    if (type == QLatin1String("setfocus")) {
        if (name == QLatin1String("stat_callin")) {
            CallBackFromCallerLine();
        } else if (name == QLatin1String("stat_ext")) {
            ShowOutgoingMenu();
            // Focus leaves the status line so that the next click on it
            // raises "setfocus" again.
            if (Control* dial = FindControl(QStringLiteral("btn_dial"))) {
                dial->SetFocus();
                dial->Invalidate();
            }
        }
        return;
    }
    if (type == QLatin1String("windowinit"))
        return;
    // Copies the picked history entry into the display. With no selection (index below 0) the
    // display is left as it was.
    if (type == QLatin1String("itemselect")) {
        if (name != QLatin1String("last_callhis_list"))
            return;
        auto* list = dynamic_cast<Combo*>(sender);
        Control* display = FindControl(QStringLiteral("edit_dialnum"));
        if (!list || !display || list->GetCurSel() < 0)
            return;
        display->SetPlainText(list->GetText());
        display->Invalidate();
        return;
    }
    if (type == QLatin1String("valuechanged")) {
        auto* slider = dynamic_cast<Slider*>(sender);
        if (!slider)
            return;
        // The slider's value is clamped to fit a byte, e.g. 300 is stored as 255. It goes into the
        // settings whether or not the stack runs; only a running stack gets its conference level
        // changed at once.
        const uint8_t value = static_cast<uint8_t>(std::clamp(slider->GetValue(), 0, 255));
        if (name == QLatin1String("slider_mic")) {
            if (TelephonyRunning())
                pjsua_conf_adjust_rx_level(0, SliderToGain(value));
            g_settings.snd_rx_level = value;
        } else if (name == QLatin1String("slider_spk")) {
            if (TelephonyRunning())
                pjsua_conf_adjust_tx_level(0, SliderToGain(value));
            g_settings.snd_tx_level = value;
        }
        return;
    }
    if (type == QLatin1String("click")) {
        if (sender == m_closeButton) {
            Quit();
        } else if (sender == m_minButton) {
            HideToTray();
        } else if (sender == m_maxButton) {
            SendSysCommand(SysCommand::Maximize);
        } else if (sender == m_restoreButton) {
            SendSysCommand(SysCommand::Restore);
        } else if (name == QLatin1String("sys_ico")) {
            // While the menu is open the flag is held true, because UpdateTrayIcon(true) returns
            // early when it is set, so no account balloon pops up over the menu.
            m_balloonShown = true;
            ShowMainMenu();
            m_balloonShown = false;
        } else if (name == QLatin1String("btn_help")) {
            ShowMessageBox(this, MainUiString("uistr_help_msg"), QString(), MsgButtons::Ok,
                           MsgIcon::Information);
        } else if (name == QLatin1String("btn_dial")) {
            DialOrAnswer();
        } else if (name == QLatin1String("btn_hang")) {
            HangUp();
        } else if (name == QLatin1String("btn_his")) {
            OpenHistoryWindow();
        } else if (name == QLatin1String("btn_addr")) {
            OpenAddrWindow();
        } else if (name == QLatin1String("link_url")) {
            // The link's text is the page's address.
            QDesktopServices::openUrl(QUrl::fromUserInput(sender->GetText()));
        } else if (name.contains(QLatin1String("btn_num_")) && name.size() > 8) {
            // The pressed key is the character at index 8, right after "btn_num_", e.g.
            // "btn_num_5" presses '5'.
            PressDigit(name.at(8));
        } else if (name == QLatin1String("call_rcd")) {
            ToggleRecording();
        }
        return;
    }
    if (type == QLatin1String("selectchanged") && name.contains(QLatin1String("line_")) && name.size() > 5)
        SelectLine(name.at(5).unicode() - u'0');
}

// Reports true for Enter, Space and dialled digits, and false for Backspace and Escape even though
// those act, and for every other key. Space does nothing here but is still reported as handled.
bool CMainDlgWnd::OnKeyDown(QKeyEvent* event) {
    // Keys held with Alt, Ctrl or Meta are the desktop's and the buttons'
    // shortcuts, never the dial pad's.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace:
        RemoveLastDialCharacter();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DialOrAnswer();
        return true;
    case Qt::Key_Escape:
        HangUp();
        return false;
    case Qt::Key_Space:
        return true;
    default:
        break;
    }
    // DigitOfKey returns 0 for a key that dials nothing, so the condition skips such keys.
    if (const char digit = DigitOfKey(*event)) {
        PressDigit(QChar::fromLatin1(digit));
        return true;
    }
    return false;
}

void CMainDlgWnd::HangUp() {
    HangUpCurrentLine();
}

void CMainDlgWnd::CallBackFromCallerLine() {
    // Calling back is only allowed while the current line has no call (-1 in its slot).
    if (g_callIds[g_currentLine] != -1)
        return;
    Control* callerLine = FindControl(QStringLiteral("stat_callin"));
    Control* display = FindControl(QStringLiteral("edit_dialnum"));
    if (!callerLine || !display)
        return;
    QString number = callerLine->GetText();
    // Texts shorter than two characters are left alone. For a line such as "1002 calling", only
    // "1002" is kept.
    if (number.size() < 2)
        return;
    // The line holds the caller's number, a blank and a word.
    if (const qsizetype blank = number.indexOf(QLatin1Char(' ')); blank >= 0)
        number.truncate(blank);
    // The caller line is cleared, so a second focus on it finds it too short and does nothing.
    callerLine->SetText(QString());
    callerLine->Invalidate();
    display->SetPlainText(number);
    display->Invalidate();
    ShowDisplayOrList(true, pm_);
}

void CMainDlgWnd::RemoveLastDialCharacter() {
    Control* display = FindControl(QStringLiteral("edit_dialnum"));
    if (!display)
        return;
    QString text = display->GetText();
    if (text.isEmpty())
        return;
    // One whole character goes, also when it is not a single byte.
    text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    display->SetPlainText(text);
    display->Invalidate();
    // Emptying the display brings the history list back in its place.
    ShowDisplayOrList(!text.isEmpty(), pm_);
}
