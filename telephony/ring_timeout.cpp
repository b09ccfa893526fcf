#include "ring_timeout.h"

#include "lines.h"
#include "stack.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <array>
#include <string>

std::chrono::milliseconds g_ringTimeout = std::chrono::minutes(4);

namespace {

// One timer per line: a line rings for one call at a time, and however many
// callers come and go, no more than three time-outs are ever pending.
struct RingingLine {
    QPointer<QTimer> timer;
    pjsua_call_id callId = PJSUA_INVALID_ID;
    std::string sipCallId; // call ids are reused; the SIP Call-ID is not
};

std::array<RingingLine, kLineCount> g_ringing;

// Runs on the UI thread, where calls are answered too: a call the user
// answers is past ringing by the time this looks at it.
void EndUnansweredCall(int line) {
    const RingingLine& ringing = g_ringing[line];
    if (!TelephonyRunning() || g_callIds[line] != ringing.callId)
        return;
    pjsua_call_info info;
    if (pjsua_call_get_info(ringing.callId, &info) != PJ_SUCCESS || SipCallIdOf(info) != ringing.sipCallId)
        return;
    if (info.role != PJSIP_ROLE_UAS || info.state >= PJSIP_INV_STATE_CONNECTING)
        return;
    pjsua_call_hangup(ringing.callId, PJSIP_SC_TEMPORARILY_UNAVAILABLE, nullptr, nullptr);
}

} // namespace

void StartRingTimeout(int line, pjsua_call_id callId) {
    if (line < 0 || line >= kLineCount || !TelephonyRunning())
        return;
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    RingingLine& ringing = g_ringing[line];
    if (!ringing.timer) {
        ringing.timer = new QTimer(QCoreApplication::instance());
        ringing.timer->setSingleShot(true);
        QObject::connect(ringing.timer, &QTimer::timeout, [line] { EndUnansweredCall(line); });
    }
    ringing.callId = callId;
    ringing.sipCallId = SipCallIdOf(info);
    ringing.timer->start(g_ringTimeout);
}
