#include "stack.h"

#include "call_setting.h"
#include "crash_stack.h"
#include "freed_memory.h"
#include "incoming_call_gate.h"
#include "main_window_hooks.h"
#include "media_settings.h"
#include "media_worker.h"
#include "message_box.h"
#include "red_codec.h"
#include "settings.h"
#include "sip_accounts.h"
#include "sip_callbacks.h"
#include "sip_cipher.h"
#include "sound_device.h"
#include "stack_worker.h"
#include "storage.h"
#include "text_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <string>

pj_pool_t* g_pool = nullptr;
pjsua_config g_uaConfig;
pjsua_logging_config g_logConfig;
pjsua_media_config g_mediaConfig;
pjsua_transport_config g_transportConfig;

namespace {

constexpr const char* kSender = "sip_dial_process";
constexpr int kSipPortRetries = 10;
constexpr unsigned kRtpPortPairs = 16;

bool g_running = false;
bool g_redRegistered = false;
bool g_nullSoundDevice = false;
std::string g_logPath;

void ShowFatalBox(const char* text) {
    ShowMessageBox(nullptr, QString::fromUtf8(text), QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Error);
}

// The program's UDP SIP transport (the ciphering one), on cfg->port on all
// interfaces.
pj_status_t CreateSipTransport(const pjsua_transport_config* cfg) {
    return CreateCipherUdpTransport(cfg, nullptr);
}

// The stored SIP port, or one of the ten after it when it is taken and the
// user agrees. The stored setting itself is never changed.
void OpenSipTransport() {
    pjsua_transport_config_default(&g_transportConfig);
    g_transportConfig.port = g_settings.local_sip_port;
    const pj_status_t first = CreateSipTransport(&g_transportConfig);
    if (first == PJ_SUCCESS)
        return;
    if (first != PJ_STATUS_FROM_OS(EADDRINUSE)) {
        ShowFatalBox("sip port error!");
        ErrorExit("Error creating sip transport", first);
    }
    // There is no port after 65535 (a wrapped port 0 would bind anywhere).
    for (int retry = 0; retry < kSipPortRetries && g_transportConfig.port < 65535; ++retry) {
        ++g_transportConfig.port;
        if (CreateSipTransport(&g_transportConfig) != PJ_SUCCESS)
            continue;
        const MsgResult answer = ShowMessageBox(nullptr, MainWindowText("uistr_dbrun"), QString(),
                                                MsgButtons::YesNo, MsgIcon::Question);
        if (answer != MsgResult::Yes)
            ErrorExit("port in use, user canceled!", first);
        return;
    }
    // Every port taken: run on without a SIP transport.
}

void SetCodecPriorities() {
    struct CodecPriority {
        const char* id;
        pj_uint8_t priority;
    };
    const CodecPriority table[] = {
        {"speex", 0},  {"GSM", 0},    {"iLBC", 0},
        {"G7221", 0},  {"G728", 0},   {"G726-32", 0},
        {"G723", 0},   {"G722", 0},   {"red", static_cast<pj_uint8_t>(g_settings.rtp_red ? 255 : 0)},
        {"G729", 254}, {"PCMA", 253}, {"PCMU", 252},
    };
    for (const CodecPriority& entry : table) {
        // The id's own length makes it match every codec whose id begins with it.
        pj_str_t id = pj_str(const_cast<char*>(entry.id));
        pjsua_codec_set_priority(&id, entry.priority);
    }
}

// The redundant G.729 codec learns each stream's negotiated payload types.
// The stack has just started reading the call's RTP/RTCP sockets (it does
// so when the media starts, right before the stream is made): the media
// worker's next poll watches them.
void OnStreamPrecreate(pjsua_call_id, pjsua_on_stream_precreate_param* param) {
    ProvideCrashStack();
    WakeMediaWorker();
    RedOnStreamPrecreate(param);
}

void OnCallSdpCreated(pjsua_call_id, pjmedia_sdp_session* sdp, pj_pool_t* pool,
                      const pjmedia_sdp_session* remote) {
    ProvideCrashStack();
    RefuseNonAudioStreams(sdp, pool, remote);
    RedOnCallSdpCreated(sdp, pool, remote);
}

void StopWorkers() {
    StopSipWorker();
    StopMediaWorker();
}

void UnregisterRedCodec() {
    if (!g_redRegistered)
        return;
    RedCodecUnregister(pjsua_get_pjmedia_endpt());
    g_redRegistered = false;
}

} // namespace

bool TelephonyRunning() {
    return g_running;
}

void UseNullSoundDevice(bool on) {
    g_nullSoundDevice = on;
}

void ErrorExit(const char* title, pj_status_t status) {
    pjsua_perror(kSender, title, status);
    StopWorkers();
    UnregisterRedCodec();
    pjsua_destroy();
    std::exit(1);
}

bool InitTelephony() {
    pj_status_t status = pjsua_create();
    if (status != PJ_SUCCESS) {
        pjsua_perror("main_dlg", "Error initializing pjsua", status);
        return false;
    }
    SipCipherInit();
    g_running = true;

    g_pool = pjsua_pool_create("qmxpool", 1000, 1000);

    pjsua_config_default(&g_uaConfig);
    pjsua_logging_config_default(&g_logConfig);
    g_logConfig.level = g_settings.log_level;
    // A log file that cannot be written leaves the stack without one.
    g_logPath = StackLogFile();
    if (!g_logPath.empty())
        g_logConfig.log_filename = pj_str(g_logPath.data());

    pjsua_media_config_default(&g_mediaConfig);
    g_mediaConfig.no_vad = kMediaNoVad ? 1 : 0;
    g_mediaConfig.quality = kMediaQuality;
    g_mediaConfig.channel_count = kMediaChannelCount;
    g_mediaConfig.clock_rate = kConferenceClockRate;
    g_mediaConfig.audio_frame_ptime = kAudioFramePtime;
    g_mediaConfig.snd_auto_close_time = kSoundAutoCloseSeconds;
    // RTP and RTCP on an ioqueue of their own, away from SIP; the program's
    // media worker polls it (media_worker.h).
    g_mediaConfig.has_ioqueue = PJ_TRUE;
    g_mediaConfig.thread_cnt = 1;

    g_uaConfig.cb.on_call_state = &OnCallState;
    g_uaConfig.cb.on_incoming_call = &OnIncomingCall;
    g_uaConfig.cb.on_call_media_state = &OnCallMediaState;
    g_uaConfig.cb.on_reg_state = &OnRegState;
    g_uaConfig.cb.on_stream_precreate = &OnStreamPrecreate;
    g_uaConfig.cb.on_call_sdp_created = &OnCallSdpCreated;
    g_uaConfig.cb.on_rejected_incoming_call = &OnRejectedIncomingCall;
    g_uaConfig.user_agent = pj_str(const_cast<char*>("KORVEL-QZV"));
    // The stack's one worker thread is the program's (stack_worker.h).
    g_uaConfig.thread_cnt = 0;

    status = pjsua_init(&g_uaConfig, &g_logConfig, &g_mediaConfig);
    if (status != PJ_SUCCESS) {
        ShowFatalBox("first init error!");
        ErrorExit("Error initializing pjsua", status);
    }
    // Modules join before the worker polls, so none is added while messages
    // flow.
    status = RegisterIncomingCallGate();
    if (status != PJ_SUCCESS)
        ErrorExit("Error initializing pjsua", status);
    status = StartSipWorker();
    if (status == PJ_SUCCESS)
        status = StartMediaWorker();
    if (status != PJ_SUCCESS) {
        ShowFatalBox("first init error!");
        ErrorExit("Error initializing pjsua", status);
    }
    g_redRegistered = RedCodecRegister(pjsua_get_pjmedia_endpt()) == PJ_SUCCESS;

    OpenSipTransport();
    // The transport's socket joined the ioqueue after the worker began its
    // wait, which does not watch it yet.
    WakeSipWorker();

    // The stack creates a call's RTP/RTCP pair when the call needs it, from
    // the account's RTP settings; the start port goes into the account
    // template below.
    g_transportConfig.port = g_settings.local_rtp_port_start;

    status = pjsua_start();
    if (status != PJ_SUCCESS) {
        ShowFatalBox("start error!");
        ErrorExit("Error starting pjsua", status);
    }

    SetCodecPriorities();
    StartFreedMemoryTrim();

    pjsua_conf_adjust_rx_level(0, SliderToGain(g_settings.snd_rx_level));
    pjsua_conf_adjust_tx_level(0, SliderToGain(g_settings.snd_tx_level));
    if (g_mainWindowHooks.showLevels)
        g_mainWindowHooks.showLevels(g_settings.snd_rx_level, g_settings.snd_tx_level);

    pjsua_acc_config_default(&g_accountConfig);
    g_accountConfig.rtp_cfg = g_transportConfig;
    // The pairs the calls take turns on: start, start + 2, ... (RTCP one above).
    g_accountConfig.rtp_cfg.port_range = (kRtpPortPairs - 1) * 2;

    ChooseSoundDevices(g_nullSoundDevice);

    SetMainWindowTimer(kStartupTimerId, 1000);
    if (g_mainWindowHooks.loadRecentCalls)
        g_mainWindowHooks.loadRecentCalls();
    if (g_mainWindowHooks.selectLine)
        g_mainWindowHooks.selectLine(1);
    if (g_mainWindowHooks.focusDialNumber)
        g_mainWindowHooks.focusDialNumber();
    return true;
}

void StopTakingCalls() {
    if (g_running)
        CloseIncomingCallGate();
}

void ShutdownTelephony() {
    if (!g_running)
        return;
    StopTakingCalls();
    StopFreedMemoryTrim();
    // The stack's last events (hang-ups, unregistrations) are handled inside
    // pjsua_destroy on this thread, as pjsua does with its own workers.
    StopWorkers();
    UnregisterRedCodec();
    // The program's pool goes after everything the stack holds: pjsua_destroy
    // ends with the stack's pool factory, which gives back every pool still
    // taken from it, ours included. Releasing it ourselves afterwards would
    // free it twice.
    pjsua_destroy();
    g_pool = nullptr;
    g_running = false;
}
