#include "tones.h"

#include "folders.h"
#include "lines.h"
#include "main_window_controls.h"
#include "paths.h"
#include "stack.h"
#include "text_helpers.h"

#include <pjmedia/tonegen.h>
#include <pjsua-lib/pjsua.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <string>

int g_ringPlayerId = -1;
pjmedia_port* g_keyTonePort = nullptr;
int g_keyToneSlot = -1;

namespace {

constexpr int kMaxNumberLength = 30;

// Ends the key tone of a number typed without a call, once the typing has
// paused for kKeyToneWithoutCallLinger.
QPointer<QTimer> g_keyToneLinger;

void ArmKeyToneLinger() {
    if (!g_keyToneLinger) {
        g_keyToneLinger = new QTimer(QCoreApplication::instance());
        g_keyToneLinger->setSingleShot(true);
        QObject::connect(g_keyToneLinger, &QTimer::timeout, &EndKeyToneWithoutCall);
    }
    g_keyToneLinger->start(kKeyToneWithoutCallLinger);
}

void StopRingTone() {
    if (g_ringPlayerId == -1)
        return;
    if (TelephonyRunning()) {
        pjsua_conf_disconnect(pjsua_player_get_conf_port(g_ringPlayerId), 0);
        pjsua_player_destroy(g_ringPlayerId);
    }
    g_ringPlayerId = -1;
}

void PlayKeyTone(char digit) {
    // The generator keeps its memory in a pool of its own that goes back to
    // the stack's pool factory when the port is destroyed.
    pjmedia_port* port = nullptr;
    if (!g_pool || pjmedia_tonegen_create(g_pool, 8000, 1, 64, 16, 0, &port) != PJ_SUCCESS)
        return;
    pjmedia_tone_digit tone{};
    tone.digit = digit;
    tone.on_msec = 100;
    tone.off_msec = 100;
    tone.volume = 0;
    pjmedia_tonegen_play_digits(port, 1, &tone, 0);
    g_keyTonePort = port;
    int slot = -1;
    if (pjsua_conf_add_port(g_pool, port, &slot) != PJ_SUCCESS)
        return; // StopKeyTone still destroys the port
    g_keyToneSlot = slot;
    pjsua_conf_connect(slot, 0);
    ArmKeyToneLinger();
}

} // namespace

void PlayRingTone(bool play) {
    StopRingTone();
    if (!play || !TelephonyRunning())
        return;
    const std::string file = g_appDataDir + "/qmx1.dat";
    // Something left there that is not a file (where the start could not
    // move it) is not played: the player would follow a link, and a named
    // pipe would hold its open for good.
    if (!OddFileKind(file).empty()) {
        pjsua_perror("sip_dial_process", "play ring file error!", PJ_EINVAL);
        return;
    }
    const pj_str_t path = pj_str(const_cast<char*>(file.c_str()));
    pjsua_player_id id = PJSUA_INVALID_ID;
    if (pjsua_player_create(&path, 0, &id) != PJ_SUCCESS) {
        pjsua_perror("sip_dial_process", "play ring file error!", PJ_SUCCESS);
        return;
    }
    g_ringPlayerId = id;
    pjsua_conf_connect(pjsua_player_get_conf_port(id), 0);
}

void StopKeyTone() {
    if (g_keyToneLinger)
        g_keyToneLinger->stop();
    if (g_keyToneSlot != -1 && TelephonyRunning()) {
        pjsua_conf_disconnect(g_keyToneSlot, 0);
        pjsua_conf_remove_port(g_keyToneSlot);
    }
    g_keyToneSlot = -1;
    if (g_keyTonePort) {
        if (TelephonyRunning()) {
            pjmedia_tonegen_stop(g_keyTonePort);
            // The bridge holds its own reference until it has let go of the
            // port, so destroying it here is safe while the bridge still runs.
            pjmedia_port_destroy(g_keyTonePort);
        }
        g_keyTonePort = nullptr;
    }
}

void EndKeyToneWithoutCall() {
    if (std::none_of(g_callIds.begin(), g_callIds.end(), [](const std::atomic<int>& id) { return id != -1; }))
        StopKeyTone();
}

void PressDigit(QChar c) {
    const char digit = c.toLatin1();
    StopKeyTone();
    if (TelephonyRunning())
        PlayKeyTone(digit);

    const int line = g_currentLine;
    const int callId = g_callIds[line];
    if (callId != -1) {
        if (!TelephonyRunning())
            return;
        const char text[2] = {digit, '\0'};
        const pj_str_t digits = pj_str(const_cast<char*>(text));
        const pj_status_t status = pjsua_call_dial_dtmf(callId, &digits);
        if (status != PJ_SUCCESS)
            pjsua_perror("main_dlg", "Unable to send DTMF", status);
        return;
    }
    std::string number = ControlText("edit_dialnum").toStdString();
    number += digit;
    SetControlText("edit_dialnum", number.size() > kMaxNumberLength ? QString() : AnsiToWide(number));
    ShowDialNumber(true);
}
