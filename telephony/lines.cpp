/*
 * Runs the program's three phone lines from the UI thread: showing a line, dialing or answering on
 * it, hanging it up and drawing its button. g_callIds holds each line's stack call id or -1 and is
 * the one state shared with the SIP worker, which claims idle lines through
 * ClaimLineForIncomingCall; so every write here that could meet such a claim is a
 * compare-and-swap. g_lines keeps the dial and status text a line shows again when SelectLine
 * returns to it. Switching lines holds the old line's call and resumes the new one's through
 * ActivateCurrentLine.
 */
#include "lines.h"

#include "accounts.h"
#include "call_history.h"
#include "call_setting.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "recording.h"
#include "stack.h"
#include "tones.h"

#include <string>

// One -1 for each of the kLineCount (3) lines: every line starts idle.
std::array<std::atomic<int>, kLineCount> g_callIds{-1, -1, -1};
std::array<LineRecord, kLineCount> g_lines;
// Zero-based, while the line buttons count from 1: button line_2 is index 1.
std::atomic<int> g_currentLine{0};

namespace {

// The 31-character limit of LineRecord::dial_text; SelectLine cuts longer dial text to it before
// saving.
constexpr qsizetype kMaxDialText = 31;

QString LineButtonName(int n) {
    return QStringLiteral("line_%1").arg(n);
}

bool CallMediaActive(const pjsua_call_info& info) {
    return info.media_status == PJSUA_CALL_MEDIA_ACTIVE;
}

// Slot 0 is the bridge's sound device port; linking both ways sends the microphone to the call and
// the call to the speaker.
void ConnectToSoundDevice(pjsua_conf_port_id slot) {
    pjsua_conf_connect(slot, 0);
    pjsua_conf_connect(0, slot);
}

void DisconnectFromSoundDevice(pjsua_conf_port_id slot) {
    pjsua_conf_disconnect(slot, 0);
    pjsua_conf_disconnect(0, slot);
}

// The stack's own status and reason, on both lines.
void ReportDialError(const std::string& uri, pj_status_t status) {
    pjsua_perror("main_dlg", "Error making/answer call", status);
    pjsua_perror("main_dlg", uri.c_str(), status);
}

// Frees the line only while it still holds the call (or nothing): a call the
// worker put there in the meantime keeps its line.
void ClearLineOfCall(int line, int callId) {
    // A failed exchange leaves a line that holds another id untouched; an idle line given -1
    // simply stays -1.
    int expected = callId;
    g_callIds[line].compare_exchange_strong(expected, -1);
}

// Places a call to the number from the default account on the current line.
void PlaceCall(int line) {
    // The number is read again here, after DialOrAnswer has checked it, and an empty one ends the
    // dial without any message.
    const std::string number = ControlText("edit_dialnum").toStdString();
    if (number.empty())
        return;
    SetControlText("stat_callout", MainWindowText("uistr_call_process"));

    // DialOrAnswer has already checked that g_defaultAccount is in range and online. Number 1001
    // with registrar host H gives the target sip:1001@H.
    const AccountRecord& account = g_accounts[g_defaultAccount];
    const std::string uri = "sip:" + number + "@" + account.reg_srv;

    // The row is written first so that its id travels with the call from the
    // start: the stack may report the call's first states before make_call
    // returns here.
    const int rowId = InsertHistoryRow(number, kHistoryOutgoing);

    const pjsua_call_setting setting = AudioCallSetting();
    const pj_str_t target = pj_str(const_cast<char*>(uri.c_str()));
    // Stays PJSUA_INVALID_ID when make_call fails early, so ClearLineOfCall then only touches an
    // idle line.
    pjsua_call_id callId = PJSUA_INVALID_ID;
    const pj_status_t status =
        pjsua_call_make_call(account.acc_id, &target, &setting, HistoryUserData(rowId), nullptr, &callId);
    if (status != PJ_SUCCESS) {
        // The line is stored only after a call was placed, so it holds -1 or
        // an incoming call the worker claimed meanwhile: that one stays.
        ClearLineOfCall(line, callId);
        ReportDialError(uri, status);
        return;
    }
    // The line is taken only if it is still idle, since the worker may have claimed it while the
    // call was being placed.
    int idle = -1;
    if (!g_callIds[line].compare_exchange_strong(idle, callId)) {
        // An incoming call took the line while this one was being placed.
        pjsua_call_hangup(callId, 0, nullptr, nullptr);
    }
}

// Answers the line's call with 200 when it is an incoming call not answered yet.
void AnswerCall(int line) {
    const int callId = g_callIds[line];
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    if (info.role != PJSIP_ROLE_UAS || info.state >= PJSIP_INV_STATE_CONNECTING)
        return; // confirmed, being connected, or our own outgoing call
    const pjsua_call_setting setting = AudioCallSetting();
    const pj_status_t status = pjsua_call_answer2(callId, &setting, 200, nullptr, nullptr);
    if (status != PJ_SUCCESS) {
        // A call left without its line would ring on unseen: end it.
        ClearLineOfCall(line, callId);
        pjsua_call_hangup(callId, 0, nullptr, nullptr);
        ReportDialError(std::string(), status);
    }
}

} // namespace

// Scans the three lines in order; -1 when no line holds the id, as for a call that never got a
// line.
int FindLineOfCall(pjsua_call_id callId) {
    for (int i = 0; i < kLineCount; ++i) {
        if (g_callIds[i] == callId)
            return i;
    }
    return -1;
}

// Built from pointer and length, since a pj_str_t need not end in a null character.
std::string SipCallIdOf(const pjsua_call_info& info) {
    return std::string(info.call_id.ptr, static_cast<std::size_t>(info.call_id.slen));
}

int ClaimLineForIncomingCall(pjsua_call_id callId) {
    const int current = g_currentLine;
    int idle = -1;
    if (g_callIds[current].compare_exchange_strong(idle, callId))
        return current;
    for (int i = 0; i < kLineCount; ++i) {
        idle = -1;
        if (g_callIds[i].compare_exchange_strong(idle, callId))
            return i;
    }
    return -1;
}

// Killing first means arming twice never leaves two timers running; the duration timer ticks every
// second, the meter timer every 100 ms.
void RestartCallTimers(bool arm) {
    KillMainWindowTimer(kDurationTimerId);
    KillMainWindowTimer(kMeterTimerId);
    if (arm) {
        SetMainWindowTimer(kDurationTimerId, 1000);
        SetMainWindowTimer(kMeterTimerId, 100);
    }
}

void SetLineIcon(int n, int kind) {
    if (n < 1 || n > kLineCount)
        return;
    const QString name = LineButtonName(n);
    const QByteArray button = name.toUtf8();
    if (!ControlExists(button.constData()))
        return;
    static const char* const kSelected[] = {"iconbutton_down.bmp", "iconbutton_down_do.bmp",
                                            "iconbutton_down_con.bmp"};
    static const char* const kNormal[] = {"iconbutton_hot.bmp", "iconbutton_hot_do.bmp",
                                          "iconbutton_hot_con.bmp"};
    if (kind < kLineIdle || kind > kLineConnected)
        return;
    SetControlAttribute(button.constData(), "selectedimage", QString::fromLatin1(kSelected[kind]));
    for (const char* attribute : {"normalimage", "hotimage", "focusedimage"})
        SetControlAttribute(button.constData(), attribute, QString::fromLatin1(kNormal[kind]));
    if (kind == kLineIdle) {
        g_callIds[n - 1] = -1;
        g_lines[n - 1] = LineRecord{};
    }
}

// resume takes the current line's call off hold with a re-INVITE and links its audio and any
// recording; the opposite holds it and unlinks them. A call whose media is not active yet is still
// ringing, so only the ring tone is started or stopped. info is read before the re-INVITE, so the
// choice rests on the media state at that moment.
void ActivateCurrentLine(bool resume) {
    const int line = g_currentLine;
    const int callId = g_callIds[line];
    if (callId == -1 || !TelephonyRunning())
        return;
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    if (resume) {
        const pjsua_call_setting setting = AudioCallSetting(PJSUA_CALL_UNHOLD);
        pjsua_call_reinvite2(callId, &setting, nullptr);
        if (CallMediaActive(info)) {
            ConnectLineToRecorder(line);
            ConnectToSoundDevice(info.conf_slot);
        } else {
            PlayRingTone(true);
        }
    } else {
        if (CallMediaActive(info)) {
            DisconnectLineFromRecorder(line);
            pjsua_call_set_hold(callId, nullptr);
            DisconnectFromSoundDevice(info.conf_slot);
        } else {
            PlayRingTone(false);
        }
    }
}

// The order matters: the old line's dial text is saved and its call held while g_currentLine still
// names it, then the new index is stored and its call resumed. An idle new line shows the recent
// list with empty fields; a busy one gets its saved texts back and its timers armed.
void SelectLine(int n) {
    if (n < 1 || n > kLineCount)
        return;
    const QByteArray button = LineButtonName(n).toUtf8();
    if (!ControlExists(button.constData()))
        return;
    g_lines[g_currentLine].dial_text = ControlText("edit_dialnum").left(kMaxDialText);
    ActivateCurrentLine(false);
    g_currentLine = n - 1;
    ActivateCurrentLine(true);
    SetControlAttribute(button.constData(), "selected", QStringLiteral("true"));
    RestartCallTimers(false);
    if (g_callIds[g_currentLine] == -1) {
        SetControlText("edit_dialnum", QString());
        SetControlText("stat_callout", QString());
        ShowDialNumber(false);
    } else {
        const LineRecord& record = g_lines[g_currentLine];
        SetControlText("edit_dialnum", record.dial_text);
        SetControlText("stat_callout", record.status_text);
        ShowDialNumber(true);
        RestartCallTimers(true);
    }
}

// An idle line dials, which needs a valid, online default account and a non-empty number; a busy
// line is only answered, and AnswerCall passes over outgoing or already connected calls.
void DialOrAnswer() {
    const int line = g_currentLine;
    const bool idle = g_callIds[line] == -1;
    if (!TelephonyRunning())
        return;
    if (idle &&
        (g_defaultAccount < 0 || g_defaultAccount >= kAccountSlots || !g_accounts[g_defaultAccount].online))
        return;
    StopKeyTone();
    if (idle) {
        if (ControlText("edit_dialnum").isEmpty())
            return;
        PlaceCall(line);
    } else {
        AnswerCall(line);
    }
    FocusControl("btn_dial");
}

// The display is cleared first, so even an idle line gets empty fields and a silent ring tone.
// While the stack is down the call id is dropped without a hang-up.
void HangUpCurrentLine() {
    if (g_mainWindowHooks.loadRecentCalls)
        g_mainWindowHooks.loadRecentCalls();
    ShowDialNumber(false);
    RestartCallTimers(false);
    SetControlAttribute("mic_detect", "value", QStringLiteral("0"));
    SetControlAttribute("spk_detect", "value", QStringLiteral("0"));
    StopKeyTone();
    SetControlText("edit_dialnum", QString());
    SetControlText("stat_callout", QString());
    const int line = g_currentLine;
    const int callId = g_callIds[line];
    if (callId == -1) {
        PlayRingTone(false);
        return;
    }
    if (TelephonyRunning())
        pjsua_call_hangup(callId, 0, nullptr, nullptr);
    g_callIds[line] = -1;
    SetLineIcon(line + 1, kLineIdle);
}

// Whole seconds since the call connected, as the stack counts them; 0 for an idle line, a stopped
// stack or an unknown call.
int CurrentCallDuration() {
    const int callId = g_callIds[g_currentLine];
    if (callId == -1 || !TelephonyRunning())
        return 0;
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return 0;
    return static_cast<int>(info.connect_duration.sec);
}
