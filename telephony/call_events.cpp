// The stack's call callbacks. They run on the SIP worker thread, or on the UI
// thread from inside a stack call made there. What must happen at once is
// done right here: reading the call, writing its history row, claiming a line
// for an incoming call and answering it. Everything else (line records,
// pictures, texts, timers, ring tone, conference links) is posted to the UI
// thread, which owns that state; posting even from the UI thread keeps every
// effect in the order the stack reported it.
#include "sip_callbacks.h"

#include "call_history.h"
#include "call_setting.h"
#include "call_texts.h"
#include "crash_stack.h"
#include "lines.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "recording.h"
#include "ring_timeout.h"
#include "sound_device.h"
#include "stack.h"
#include "text_helpers.h"
#include "tones.h"
#include "ui_thread.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr qsizetype kMaxStatusText = 63;

// What a state report says, taken when it arrived.
struct CallReport {
    pjsua_call_id callId = PJSUA_INVALID_ID;
    pjsip_inv_state state = PJSIP_INV_STATE_NULL;
    int lastStatus = 0;
    int line = -1; // the call's line when the report arrived
    std::string sipCallId;
};

// The call's line, if it still holds the call.
int LineStillHolding(int line, pjsua_call_id callId) {
    return line >= 0 && line < kLineCount && g_callIds[line] == callId ? line : -1;
}

bool IsCurrentLine(int line) {
    return line >= 0 && line == g_currentLine;
}

// Empties the caller line of a confirmed call's notice.
void ClearIncomingNotice() {
    const QString marker = MainWindowText("uistr_call_str_ci");
    if (!marker.isEmpty() && ControlText("stat_callin").contains(marker))
        SetControlText("stat_callin", QString());
}

// Turns "1001 来电" into "1001 未接" when the call ends unanswered.
void MarkIncomingNoticeMissed() {
    const QString marker = MainWindowText("uistr_call_str_ci");
    const QString notice = ControlText("stat_callin");
    if (marker.isEmpty() || !notice.contains(marker))
        return;
    const QString number = notice.section(u' ', 0, 0);
    SetControlText("stat_callin", number + u' ' + MainWindowText("uistr_call_str_ms"));
}

void ShowIncomingCall(pjsua_call_id callId, int line, const QString& number) {
    ShowMainWindow();
    if (line == -1) {
        SetControlText("stat_callin", FillPattern(MainWindowText("uistr_call_missing"), number));
        return;
    }
    if (LineStillHolding(line, callId) == -1)
        return; // hung up before this arrived
    StartRingTimeout(line, callId);
    if (IsCurrentLine(line)) {
        SetControlText("edit_dialnum", number);
        ShowDialNumber(true);
        SetControlText("stat_callin", FillPattern(MainWindowText("uistr_call_callin"), number));
        PlayRingTone(true);
    } else {
        g_lines[line].status_text = MainWindowText("uistr_call_incoming").left(kMaxStatusText);
        g_lines[line].dial_text = number.left(31);
        SetLineIcon(line + 1, kLineInProgress);
        SetControlText("stat_callin", FillPattern(MainWindowText("uistr_call_callin"), number));
    }
}

// The line of a call that ended before the UI thread stored it on its line
// (a call refused within moments of being placed): the line holding its id,
// unless that id has since been given to another call.
int LineOfEndedCall(const CallReport& report) {
    const int line = FindLineOfCall(report.callId);
    if (line == -1 || !TelephonyRunning())
        return line;
    pjsua_call_info info;
    if (pjsua_call_get_info(report.callId, &info) == PJ_SUCCESS && SipCallIdOf(info) != report.sipCallId)
        return -1;
    return line;
}

void ShowCallState(const CallReport& report) {
    int line = LineStillHolding(report.line, report.callId);
    if (line == -1 && report.state == PJSIP_INV_STATE_DISCONNECTED)
        line = LineOfEndedCall(report);
    if (line != -1)
        g_lines[line].call_state = report.state;
    const bool current = IsCurrentLine(line);
    QString status;

    switch (report.state) {
    case PJSIP_INV_STATE_CALLING:
    case PJSIP_INV_STATE_INCOMING:
    case PJSIP_INV_STATE_EARLY:
    case PJSIP_INV_STATE_CONNECTING:
        SetLineIcon(line + 1, kLineInProgress);
        if (!current)
            break;
        if (report.state == PJSIP_INV_STATE_CALLING) {
            status = MainWindowText("uistr_call_tring");
        } else if (report.state == PJSIP_INV_STATE_INCOMING) {
            status = MainWindowText("uistr_call_incoming");
        } else if (report.state == PJSIP_INV_STATE_CONNECTING) {
            status = MainWindowText("uistr_call_connecting");
        } else if (report.lastStatus == 183) {
            status = MainWindowText("uistr_call_tone");
            PlayRingTone(false);
        } else if (report.lastStatus == 180) {
            status = MainWindowText("uistr_call_ring");
            PlayRingTone(true);
        }
        break;
    case PJSIP_INV_STATE_CONFIRMED:
        PlayRingTone(false);
        SetLineIcon(line + 1, kLineConnected);
        ClearIncomingNotice();
        if (current) {
            status = MainWindowText("uistr_call_connected");
            RestartCallTimers(true);
            SetControlAttribute("mic_detect", "value", QStringLiteral("0"));
            SetControlAttribute("spk_detect", "value", QStringLiteral("0"));
        }
        break;
    case PJSIP_INV_STATE_DISCONNECTED:
        PlayRingTone(false);
        if (current) {
            RestartCallTimers(false);
            SetControlText("edit_dialnum", QString());
            SetControlText("stat_callout", QString());
            if (g_mainWindowHooks.loadRecentCalls)
                g_mainWindowHooks.loadRecentCalls();
            ShowDialNumber(false);
        }
        MarkIncomingNoticeMissed();
        SetLineIcon(line + 1, kLineIdle);
        // A call hung up here went with its line, and with its key tone.
        if (line != -1)
            EndKeyToneWithoutCall();
        UpdateNullSoundDevice();
        break;
    default:
        break;
    }

    if (LineStillHolding(line, report.callId) != -1 && IsCurrentLine(line)) {
        SetControlText("stat_callout", status);
        g_lines[line].status_text = status.left(kMaxStatusText);
    }
}

void ConnectActiveCall(pjsua_call_id callId, pjsua_conf_port_id slot) {
    if (!TelephonyRunning())
        return;
    UpdateNullSoundDevice();
    // The report may be stale by now: link only the call it was about.
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS || info.media_status != PJSUA_CALL_MEDIA_ACTIVE ||
        info.conf_slot != slot)
        return;
    pjsua_conf_connect(slot, 0);
    pjsua_conf_connect(0, slot);
    ConnectSlotToRecorder(slot);
    PlayRingTone(false);
}

std::string NumberOfContact(const pj_str_t& contact) {
    return NumberFromContact(std::string_view(contact.ptr, static_cast<std::size_t>(contact.slen)));
}

void ShowIncomingCallLater(pjsua_call_id callId, int line, const std::string& number) {
    PostToUiThread([callId, line, text = AnsiToWide(number)] { ShowIncomingCall(callId, line, text); });
}

void LogBusyHere() {
    pjsua_perror("sip_dial_process", "busy here!", PJ_SUCCESS);
}

// A call refused without a transaction leaves no trace in the stack, so a
// caller that did not get the 486 in time sends the same INVITE again. The
// last refused INVITEs (Call-ID and CSeq, hashed) tell such a copy apart from
// a new request: it gets the same answer, and no second row.
class RefusedInvites {
public:
    // Remembers the INVITE; false when it was remembered already.
    bool remember(const pjsip_rx_data& rdata) {
        const std::size_t id = key(rdata);
        const std::lock_guard<std::mutex> guard(lock_);
        if (std::find(recent_.begin(), recent_.end(), id) != recent_.end())
            return false;
        recent_[next_] = id;
        next_ = (next_ + 1) % recent_.size();
        return true;
    }

    bool contains(const pjsip_rx_data& rdata) {
        const std::size_t id = key(rdata);
        const std::lock_guard<std::mutex> guard(lock_);
        return std::find(recent_.begin(), recent_.end(), id) != recent_.end();
    }

private:
    static std::size_t key(const pjsip_rx_data& rdata) {
        const pj_str_t& callId = rdata.msg_info.cid->id;
        std::string text(callId.ptr, static_cast<std::size_t>(callId.slen));
        text += ' ' + std::to_string(rdata.msg_info.cseq->cseq);
        return std::hash<std::string>{}(text);
    }

    std::mutex lock_;
    std::array<std::size_t, 1024> recent_{};
    std::size_t next_ = 0;
};

RefusedInvites g_refusedInvites;

} // namespace

void OnIncomingCall(pjsua_acc_id, pjsua_call_id callId, pjsip_rx_data*) {
    ProvideCrashStack();
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    const std::string number = NumberOfContact(info.remote_contact);
    const int rowId = InsertHistoryRow(number, kHistoryIncoming);
    pjsua_call_set_user_data(callId, HistoryUserData(rowId));

    const int line = ClaimLineForIncomingCall(callId);
    ShowIncomingCallLater(callId, line, number);

    const pjsua_call_setting setting = AudioCallSetting();
    if (line != -1) {
        pjsua_call_answer2(callId, &setting, 180, nullptr, nullptr);
    } else {
        pjsua_call_answer2(callId, &setting, 486, nullptr, nullptr);
        LogBusyHere();
    }
}

bool RefusedBusyBefore(const pjsip_rx_data* rdata) {
    return rdata && rdata->msg_info.cid && rdata->msg_info.cseq && g_refusedInvites.contains(*rdata);
}

void RecordCallerRefusedBusy(pjsip_rx_data* rdata) {
    if (!rdata || !rdata->msg_info.cid || !rdata->msg_info.cseq || !g_refusedInvites.remember(*rdata))
        return;
    const pjsip_msg* msg = rdata->msg_info.msg;
    const auto* contact =
        msg ? static_cast<const pjsip_contact_hdr*>(pjsip_msg_find_hdr(msg, PJSIP_H_CONTACT, nullptr))
            : nullptr;
    char text[PJSIP_MAX_URL_SIZE];
    pj_str_t printed{text, 0};
    if (contact && contact->uri) {
        const int len = pjsip_uri_print(PJSIP_URI_IN_CONTACT_HDR, contact->uri, text, sizeof text);
        printed.slen = len > 0 ? len : 0;
    }
    const std::string number = NumberOfContact(printed);
    InsertHistoryRow(number, kHistoryIncoming);
    ShowIncomingCallLater(PJSUA_INVALID_ID, -1, number);
    LogBusyHere();
}

void OnRejectedIncomingCall(const pjsua_on_rejected_incoming_call_param* param) {
    ProvideCrashStack();
    // The program refuses a caller while its lines are busy before pjsua sees
    // the INVITE; pjsua refuses one by itself (486) only when every call slot
    // is still taken by calls ending on the wire. The caller sees a busy
    // program either way: a missed call.
    if (!param || param->call_id != PJSUA_INVALID_ID || param->st_code != PJSIP_SC_BUSY_HERE)
        return;
    RecordCallerRefusedBusy(param->rdata);
}

void OnCallState(pjsua_call_id callId, pjsip_event*) {
    ProvideCrashStack();
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    CallReport report;
    report.callId = callId;
    report.state = info.state;
    report.lastStatus = info.last_status;
    report.line = FindLineOfCall(callId);
    report.sipCallId = SipCallIdOf(info);

    // History rows are written here, not on the UI thread, so that a call
    // ended by the stack's shutdown still gets its length.
    const int rowId = HistoryRowOfCall(callId);
    const bool current = IsCurrentLine(report.line);
    if (info.state == PJSIP_INV_STATE_EARLY && current) {
        if (info.last_status == 183)
            SetHistoryAnswered(rowId, kAnsweredEarlyMedia);
        else if (info.last_status == 180)
            SetHistoryAnswered(rowId, kAnsweredRinging);
    } else if (info.state == PJSIP_INV_STATE_CONFIRMED && current) {
        SetHistoryAnswered(rowId, kAnsweredConnected);
    } else if (info.state == PJSIP_INV_STATE_DISCONNECTED) {
        SetHistoryLength(rowId, static_cast<int>(info.connect_duration.sec));
        ForgetHistoryRow(callId);
    }

    PostToUiThread([report] { ShowCallState(report); });
}

void OnCallMediaState(pjsua_call_id callId) {
    ProvideCrashStack();
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS || info.media_status != PJSUA_CALL_MEDIA_ACTIVE)
        return;
    const pjsua_conf_port_id slot = info.conf_slot;
    PostToUiThread([callId, slot] { ConnectActiveCall(callId, slot); });
}
