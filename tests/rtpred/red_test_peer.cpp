// A pjsua endpoint for the end-to-end tests of the redundant G.729 codec:
// plain SIP on loopback, null sound device, a changing tone into the call.
// One process per endpoint, since pjsua allows one instance per process.
//
//   qzv_red_test_peer --red 0|1 --seconds N (--answer | --call URI) [--advertise-rtp PORT]
//                     [--sip-port PORT] [--registrar] [--contact URI] [--send-rtp-to PORT]
//                     [--await-bye]
//
// Prints "SIP <port>" when ready, "RTP <port>" with the call's real RTP port,
// and the answering side "COUNTING packets=.." (the RTP packets received so
// far) when it starts counting, one second into the call, then "STATS
// lost=.. discard=.. empty=.. frames=.." for the N seconds since, before it
// hangs up (or, with --await-bye, before it waits for the other side to hang
// up).
//
// Facing the program through the cipher relay, the peer also answers REGISTER
// with 200 (--registrar), gives the relay's address as its Contact so that
// in-dialog requests pass the relay (--contact), and sends its RTP to the RTP
// relay instead of the port the program's SDP names (--send-rtp-to).
#include "red_codec.h"
#include "tone_port.h"

#include <pjsua-lib/pjsua.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Options {
    bool red = true;
    bool answer = false;
    std::string call_uri;
    int seconds = 3;
    int advertise_rtp = 0;
    int sip_port = 0;
    bool registrar = false;
    std::string contact;
    int send_rtp_to = 0;
    bool await_bye = false;
};

Options g_opt;
std::atomic<int> g_call{PJSUA_INVALID_ID};
std::atomic<bool> g_confirmed{false};
std::atomic<bool> g_disconnected{false};
std::atomic<pjsua_conf_port_id> g_tone_slot{PJSUA_INVALID_ID}; // read in the media callback

void Say(const char* fmt, long value) {
    std::printf(fmt, value);
    std::printf("\n");
    std::fflush(stdout);
}

void OnIncomingCall(pjsua_acc_id, pjsua_call_id call_id, pjsip_rx_data*) {
    g_call = call_id;
    pjsua_call_answer(call_id, 200, nullptr, nullptr);
}

void OnCallState(pjsua_call_id call_id, pjsip_event*) {
    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS)
        return;
    if (ci.state == PJSIP_INV_STATE_CONFIRMED)
        g_confirmed = true;
    if (ci.state == PJSIP_INV_STATE_DISCONNECTED)
        g_disconnected = true;
}

void OnCallMediaState(pjsua_call_id call_id) {
    pjsua_call_info ci;
    if (pjsua_call_get_info(call_id, &ci) != PJ_SUCCESS || ci.media_status != PJSUA_CALL_MEDIA_ACTIVE)
        return;
    const pjsua_conf_port_id slot = pjsua_call_get_conf_port(call_id);
    pjsua_conf_connect(g_tone_slot, slot);
    pjsua_conf_connect(slot, 0); // the null device drains the jitter buffer
}

void OnStreamPrecreate(pjsua_call_id, pjsua_on_stream_precreate_param* prm) {
    RedOnStreamPrecreate(prm);
}

void OnCallSdpCreated(pjsua_call_id, pjmedia_sdp_session* sdp, pj_pool_t* pool,
                      const pjmedia_sdp_session* rem) {
    RedOnCallSdpCreated(sdp, pool, rem);
    if (sdp->media_count == 0)
        return;
    pjmedia_sdp_media* m = sdp->media[0];
    Say("RTP %ld", m->desc.port);
    // Let the peer send to the test's relay instead of to us.
    if (g_opt.advertise_rtp > 0)
        m->desc.port = static_cast<unsigned>(g_opt.advertise_rtp);
}

// Points the audio line of a received SDP at the --send-rtp-to port.
void RedirectRemoteRtp(pjsip_rx_data* rdata) {
    pjsip_msg_body* body = rdata->msg_info.msg->body;
    if (g_opt.send_rtp_to <= 0 || !body || pj_stricmp2(&body->content_type.subtype, "sdp") != 0)
        return;
    std::string sdp(static_cast<const char*>(body->data), body->len);
    const std::size_t m = sdp.find("m=audio ");
    if (m == std::string::npos)
        return;
    const std::size_t digits = m + 8;
    sdp.replace(digits, sdp.find(' ', digits) - digits, std::to_string(g_opt.send_rtp_to));
    pj_str_t text = pj_str(sdp.data());
    rdata->msg_info.msg->body = pjsip_msg_body_create(rdata->tp_info.pool, &body->content_type.type,
                                                      &body->content_type.subtype, &text);
}

void AnswerRegister(pjsip_rx_data* rdata) {
    pjsip_endpoint* endpt = pjsua_get_pjsip_endpt();
    pjsip_tx_data* tdata = nullptr;
    if (pjsip_endpt_create_response(endpt, rdata, 200, nullptr, &tdata) != PJ_SUCCESS)
        return;
    const auto* contact = static_cast<const pjsip_contact_hdr*>(
        pjsip_msg_find_hdr(rdata->msg_info.msg, PJSIP_H_CONTACT, nullptr));
    if (contact) {
        auto* copy = static_cast<pjsip_contact_hdr*>(pjsip_hdr_clone(tdata->pool, contact));
        copy->expires = 300;
        pjsip_msg_add_hdr(tdata->msg, reinterpret_cast<pjsip_hdr*>(copy));
    }
    pjsip_endpt_send_response2(endpt, rdata, tdata, nullptr, nullptr);
}

pj_bool_t OnRxRequest(pjsip_rx_data* rdata) {
    if (rdata->msg_info.msg->line.req.method.id == PJSIP_REGISTER_METHOD && g_opt.registrar) {
        AnswerRegister(rdata);
        return PJ_TRUE;
    }
    RedirectRemoteRtp(rdata);
    return PJ_FALSE;
}

pj_bool_t OnRxResponse(pjsip_rx_data* rdata) {
    RedirectRemoteRtp(rdata);
    return PJ_FALSE;
}

// Sees every message before the transaction layer.
pjsip_module g_relay_module = {
    nullptr,
    nullptr,
    {const_cast<char*>("relay-peer"), 10},
    -1,
    PJSIP_MOD_PRIORITY_TSX_LAYER - 1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &OnRxRequest,
    &OnRxResponse,
    nullptr,
    nullptr,
    nullptr,
};

bool ParseArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--answer")
            g_opt.answer = true;
        else if (a == "--red" && has_value)
            g_opt.red = std::atoi(argv[++i]) != 0;
        else if (a == "--seconds" && has_value)
            g_opt.seconds = std::atoi(argv[++i]);
        else if (a == "--call" && has_value)
            g_opt.call_uri = argv[++i];
        else if (a == "--advertise-rtp" && has_value)
            g_opt.advertise_rtp = std::atoi(argv[++i]);
        else if (a == "--sip-port" && has_value)
            g_opt.sip_port = std::atoi(argv[++i]);
        else if (a == "--registrar")
            g_opt.registrar = true;
        else if (a == "--contact" && has_value)
            g_opt.contact = argv[++i];
        else if (a == "--send-rtp-to" && has_value)
            g_opt.send_rtp_to = std::atoi(argv[++i]);
        else if (a == "--await-bye")
            g_opt.await_bye = true;
        else
            return false;
    }
    return g_opt.answer != !g_opt.call_uri.empty();
}

void SetPriority(const char* id, pj_uint8_t prio) {
    const pj_str_t s = pj_str(const_cast<char*>(id));
    pjsua_codec_set_priority(&s, prio);
}

template <class Pred> bool WaitUntil(Pred pred, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

} // namespace

int main(int argc, char** argv) {
    if (!ParseArgs(argc, argv)) {
        std::fprintf(
            stderr,
            "usage: %s --red 0|1 --seconds N (--answer | --call URI) [--advertise-rtp PORT]\n"
            "    [--sip-port PORT] [--registrar] [--contact URI] [--send-rtp-to PORT] [--await-bye]\n",
            argv[0]);
        return 2;
    }
    if (pjsua_create() != PJ_SUCCESS)
        return 1;

    pjsua_config cfg;
    pjsua_config_default(&cfg);
    cfg.cb.on_incoming_call = &OnIncomingCall;
    cfg.cb.on_call_state = &OnCallState;
    cfg.cb.on_call_media_state = &OnCallMediaState;
    cfg.cb.on_stream_precreate = &OnStreamPrecreate;
    cfg.cb.on_call_sdp_created = &OnCallSdpCreated;
    pjsua_logging_config log;
    pjsua_logging_config_default(&log);
    log.console_level = 1;
    log.level = 1;
    pjsua_media_config media;
    pjsua_media_config_default(&media);
    media.no_vad = PJ_TRUE;
    media.ec_tail_len = 0;
    // The jitter buffer stays the stack's, as in the program: a stream that
    // receives payload type 104 gets the program's own through the precreate
    // hook.
    if (pjsua_init(&cfg, &log, &media) != PJ_SUCCESS)
        return 1;
    if (RedCodecRegister(pjsua_get_pjmedia_endpt()) != PJ_SUCCESS)
        return 1;

    // Before the transport exists: the worker thread reads the module list
    // for every message it receives.
    if (pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &g_relay_module) != PJ_SUCCESS)
        return 1;

    pjsua_transport_config tcfg;
    pjsua_transport_config_default(&tcfg);
    tcfg.port = static_cast<unsigned>(g_opt.sip_port);
    tcfg.bound_addr = pj_str(const_cast<char*>("127.0.0.1"));
    tcfg.public_addr = tcfg.bound_addr;
    pjsua_transport_id tid;
    if (pjsua_transport_create(PJSIP_TRANSPORT_UDP, &tcfg, &tid) != PJ_SUCCESS)
        return 1;
    if (pjsua_start() != PJ_SUCCESS)
        return 1;
    pjsua_set_null_snd_dev();

    // The program's codec order: red (when on), G.729, PCMA, PCMU.
    pjsua_codec_info codecs[64];
    unsigned count = PJ_ARRAY_SIZE(codecs);
    pjsua_enum_codecs(codecs, &count);
    for (unsigned i = 0; i < count; ++i)
        pjsua_codec_set_priority(&codecs[i].codec_id, 0);
    SetPriority(kRedCodecId, g_opt.red ? 255 : 0);
    SetPriority("G729", 254);
    SetPriority("PCMA", 253);
    SetPriority("PCMU", 252);

    pjsua_transport_info tinfo;
    pjsua_transport_get_info(tid, &tinfo);
    const unsigned sip_port = pj_sockaddr_get_port(&tinfo.local_addr);

    pjsua_acc_config acc;
    pjsua_acc_config_default(&acc);
    char id[64];
    std::snprintf(id, sizeof id, "sip:peer@127.0.0.1:%u", sip_port);
    acc.id = pj_str(id);
    if (!g_opt.contact.empty())
        acc.force_contact = pj_str(g_opt.contact.data());
    acc.rtp_cfg.port = 0;
    acc.rtp_cfg.bound_addr = pj_str(const_cast<char*>("127.0.0.1"));
    acc.rtp_cfg.public_addr = acc.rtp_cfg.bound_addr;
    pjsua_acc_id acc_id;
    if (pjsua_acc_add(&acc, PJ_TRUE, &acc_id) != PJ_SUCCESS)
        return 1;

    pj_pool_t* pool = pjsua_pool_create("tone", 1000, 1000);
    g_tone_slot = AddTonePort(pool);

    Say("SIP %ld", sip_port);
    int rc = 0;
    if (g_opt.answer) {
        if (!WaitUntil([] { return g_confirmed.load(); }, 15000)) {
            rc = 3;
        } else {
            // Counted from when the jitter buffer has filled.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            pjsua_stream_stat first, last;
            if (pjsua_call_get_stream_stat(g_call, 0, &first) == PJ_SUCCESS) {
                std::printf("COUNTING packets=%u\n", first.rtcp.rx.pkt);
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::seconds(g_opt.seconds));
                rc = pjsua_call_get_stream_stat(g_call, 0, &last) == PJ_SUCCESS ? 0 : 4;
            } else {
                rc = 4;
            }
            if (rc == 0) {
                std::printf("STATS lost=%u discard=%u empty=%u frames=%u rtcp_loss=%u\n",
                            last.jbuf.lost - first.jbuf.lost, last.jbuf.discard - first.jbuf.discard,
                            last.jbuf.empty - first.jbuf.empty, last.rtcp.rx.pkt - first.rtcp.rx.pkt,
                            last.rtcp.rx.loss - first.rtcp.rx.loss);
                std::fflush(stdout);
            }
            if (!g_opt.await_bye || !WaitUntil([] { return g_disconnected.load(); }, 20000))
                pjsua_call_hangup_all();
            WaitUntil([] { return g_disconnected.load(); }, 3000);
        }
    } else {
        pj_str_t uri = pj_str(const_cast<char*>(g_opt.call_uri.c_str()));
        pjsua_call_id call_id;
        if (pjsua_call_make_call(acc_id, &uri, nullptr, nullptr, nullptr, &call_id) != PJ_SUCCESS)
            rc = 3;
        else if (!WaitUntil([] { return g_disconnected.load(); }, (g_opt.seconds + 15) * 1000))
            rc = 4;
    }
    // The bridge removes a port on its clock thread, later: pjsua_destroy()
    // takes the tone out of the bridge synchronously and then frees all pools,
    // the tone's among them.
    pjsua_destroy();
    return rc;
}
