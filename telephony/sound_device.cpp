#include "sound_device.h"

#include "settings.h"
#include "stack.h"

#include <pjsua-lib/pjsua.h>

#include <vector>

namespace {

constexpr int kMaxSoundDevices = 20;

bool g_nullMode = false;
bool g_nullRunning = false;
pjmedia_port* g_bridgePort = nullptr; // the bridge's own port, while no device clocks it

// A call that has not ended and has a media stream (active or held).
bool AnyCallHasMedia() {
    pjsua_call_id ids[PJSUA_MAX_CALLS];
    unsigned count = PJSUA_MAX_CALLS;
    if (pjsua_enum_calls(ids, &count) != PJ_SUCCESS)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_call_info info;
        if (pjsua_call_get_info(ids[i], &info) != PJ_SUCCESS || info.state == PJSIP_INV_STATE_DISCONNECTED)
            continue;
        if (info.media_status != PJSUA_CALL_MEDIA_NONE && info.media_status != PJSUA_CALL_MEDIA_ERROR)
            return true;
    }
    return false;
}

// Without a device nothing clocks the bridge, and the connections asked for
// wait in its queue: one cycle of the bridge, run here, carries them out.
void ApplyQueuedConnections() {
    if (!g_bridgePort)
        return;
    const pjmedia_audio_format_detail* detail =
        pjmedia_format_get_audio_format_detail(&g_bridgePort->info.fmt, 1);
    std::vector<char> samples(PJMEDIA_AFD_SPF(detail) * detail->bits_per_sample / 8);
    pjmedia_frame frame{};
    frame.type = PJMEDIA_FRAME_TYPE_AUDIO;
    frame.buf = samples.data();
    frame.size = samples.size();
    pjmedia_port_get_frame(g_bridgePort, &frame);
}

// The configuration window's loop-back test: the sound device feeds itself.
bool LoopbackOn() {
    if (!g_nullRunning)
        ApplyQueuedConnections();
    pjsua_conf_port_info info;
    if (pjsua_conf_get_port_info(0, &info) != PJ_SUCCESS)
        return false;
    for (unsigned i = 0; i < info.listener_cnt; ++i)
        if (info.listeners[i] == 0)
            return true;
    return false;
}

} // namespace

// Opens the stored microphone and speaker when both are found by exact name;
// otherwise the stack opens its default devices when it first needs sound.
// A machine without any microphone or speaker gets the null device.
void ChooseSoundDevices(bool forceNull) {
    pjmedia_snd_dev_info devices[kMaxSoundDevices];
    unsigned count = kMaxSoundDevices;
    bool anyCapture = false;
    bool anyPlayback = false;
    if (pjsua_enum_snd_devs(devices, &count) == PJ_SUCCESS) {
        for (unsigned i = 0; i < count; ++i) {
            anyCapture = anyCapture || devices[i].input_count != 0;
            anyPlayback = anyPlayback || devices[i].output_count != 0;
        }
        int capture = -1;
        int playback = -1;
        for (unsigned i = 0; i < count; ++i) {
            if (capture < 0 && devices[i].input_count != 0 && g_settings.microphone_dev == devices[i].name)
                capture = static_cast<int>(i);
            if (playback < 0 && devices[i].output_count != 0 && g_settings.speaker_dev == devices[i].name)
                playback = static_cast<int>(i);
            if (capture >= 0 && playback >= 0) {
                SelectSoundDevices(capture, playback);
                break;
            }
        }
    }
    // Without a microphone or a speaker the stack would refuse every call it
    // cannot open sound for; calls then run silent on the null device. Until
    // a call has media the bridge runs without any device: nothing clocks it
    // and nothing wakes up.
    g_nullMode = forceNull || !anyCapture || !anyPlayback;
    g_nullRunning = false;
    g_bridgePort = g_nullMode ? pjsua_set_no_snd_dev() : nullptr;
}

void SelectSoundDevices(int capture, int playback) {
    // An open device keeps its audio thread running; the stack closes it
    // only after something it carried has been disconnected, so one opened
    // here for nothing would run on for good.
    pjsua_snd_dev_param param;
    pjsua_snd_dev_param_default(&param);
    param.capture_dev = capture;
    param.playback_dev = playback;
    param.mode = PJSUA_SND_DEV_NO_IMMEDIATE_OPEN;
    pjsua_set_snd_dev2(&param);
}

void UpdateNullSoundDevice() {
    if (!g_nullMode || !TelephonyRunning())
        return;
    const bool wanted = AnyCallHasMedia() || LoopbackOn();
    if (wanted == g_nullRunning)
        return;
    if (wanted) {
        g_nullRunning = pjsua_set_null_snd_dev() == PJ_SUCCESS;
    } else {
        g_bridgePort = pjsua_set_no_snd_dev();
        g_nullRunning = false;
        // What the last call or test left behind (its links, its port) goes
        // now, not when the next call starts the device.
        ApplyQueuedConnections();
    }
}

bool NullSoundDeviceRunning() {
    return g_nullRunning;
}
