#include "incoming_call_gate.h"

#include "crash_stack.h"
#include "lines.h"
#include "sip_callbacks.h"

#include <array>
#include <atomic>

// The stack's call slots hold the lines and, beyond them, the calls still
// ending on the wire (scripts/pj-config_site.h).
static_assert(PJSUA_MAX_CALLS > kLineCount, "call slots beyond the lines");

namespace {

pj_bool_t OnRxRequest(pjsip_rx_data* rdata);

std::atomic<bool> g_closed{false};

// Just ahead of pjsua's own module: after the transaction and dialog layers,
// so that retransmissions and requests inside a call never reach it.
pjsip_module g_gate = {
    nullptr,
    nullptr,
    {const_cast<char*>("mod-qzv-incoming-gate"), 21},
    -1,
    PJSIP_MOD_PRIORITY_APPLICATION - 1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &OnRxRequest,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

bool AllLinesBusy() {
    for (const auto& id : g_callIds) {
        if (id == -1)
            return false;
    }
    return true;
}

bool IsRtpAvp(const pj_str_t& transport) {
    return pj_stricmp2(&transport, "RTP/AVP") == 0 || pj_stricmp2(&transport, "RTP/AVPF") == 0;
}

// The codecs the stack offers and accepts (priority above 0).
struct EnabledCodecs {
    std::array<pjmedia_codec_info, 32> info{};
    std::array<unsigned, 32> priority{};
    unsigned count = 0;

    EnabledCodecs() {
        pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(pjsua_get_pjmedia_endpt());
        count = static_cast<unsigned>(info.size());
        if (!mgr || pjmedia_codec_mgr_enum_codecs(mgr, &count, info.data(), priority.data()) != PJ_SUCCESS)
            count = 0;
    }

    bool accepts(const pjmedia_sdp_media& media, const pj_str_t& fmt) const {
        const pjmedia_sdp_attr* attr = pjmedia_sdp_media_find_attr2(&media, "rtpmap", &fmt);
        pjmedia_sdp_rtpmap rtpmap;
        const bool mapped = attr && pjmedia_sdp_attr_get_rtpmap(attr, &rtpmap) == PJ_SUCCESS;
        const unsigned pt = static_cast<unsigned>(pj_strtoul(&fmt));
        if (!mapped && pt >= 96)
            return false; // a dynamic type means nothing without its rtpmap
        for (unsigned i = 0; i < count; ++i) {
            if (priority[i] == 0 || info[i].type != PJMEDIA_TYPE_AUDIO)
                continue;
            if (mapped ? pj_stricmp(&rtpmap.enc_name, &info[i].encoding_name) == 0 &&
                             rtpmap.clock_rate == info[i].clock_rate
                       : info[i].pt == pt)
                return true;
        }
        return false;
    }
};

// True when the offer has an active audio stream (RTP/AVP or RTP/AVPF) that
// lists a format of a codec the stack has enabled.
bool OfferHasUsableAudio(const pjmedia_sdp_session& offer) {
    const EnabledCodecs codecs;
    for (unsigned i = 0; i < offer.media_count; ++i) {
        const pjmedia_sdp_media* media = offer.media[i];
        if (!media || media->desc.port == 0 || pj_stricmp2(&media->desc.media, "audio") != 0 ||
            !IsRtpAvp(media->desc.transport))
            continue;
        for (unsigned f = 0; f < media->desc.fmt_count; ++f) {
            if (codecs.accepts(*media, media->desc.fmt[f]))
                return true;
        }
    }
    return false;
}

// An INVITE without an offer goes on, and so does one whose offer does not
// parse: pjsua answers that with an error of its own.
bool OfferAcceptable(pjsip_rx_data* rdata) {
    const pjsip_rdata_sdp_info* sdp = pjsip_rdata_get_sdp_info(rdata);
    if (!sdp || !sdp->sdp)
        return true;
    return OfferHasUsableAudio(*sdp->sdp);
}

void RespondStateless(pjsip_rx_data* rdata, int code, const pjsip_hdr* headers) {
    pjsip_endpt_respond_stateless(pjsua_get_pjsip_endpt(), rdata, code, nullptr, headers, nullptr);
}

void RefuseOffer(pjsip_rx_data* rdata) {
    pjsip_hdr headers;
    pj_list_init(&headers);
    pj_str_t text = pj_str(const_cast<char*>("Media type not available"));
    pjsip_warning_hdr* warning =
        pjsip_warning_hdr_create(rdata->tp_info.pool, 304, pjsip_endpt_name(pjsua_get_pjsip_endpt()), &text);
    if (warning)
        pj_list_push_back(&headers, warning);
    RespondStateless(rdata, PJSIP_SC_NOT_ACCEPTABLE_HERE, &headers);
}

pj_bool_t OnRxRequest(pjsip_rx_data* rdata) {
    ProvideCrashStack();
    const pjsip_msg* msg = rdata->msg_info.msg;
    if (msg->line.req.method.id != PJSIP_INVITE_METHOD || !rdata->msg_info.to ||
        rdata->msg_info.to->tag.slen != 0)
        return PJ_FALSE;
    // The program is ending: no call is taken or booked any more, as pjsua
    // itself answers while it shuts down.
    if (g_closed) {
        RespondStateless(rdata, PJSIP_SC_TEMPORARILY_UNAVAILABLE, nullptr);
        return PJ_TRUE;
    }
    if (!OfferAcceptable(rdata)) {
        RefuseOffer(rdata);
        return PJ_TRUE;
    }
    // A copy of an INVITE refused before gets the same answer, also when a
    // line has come free since.
    if (AllLinesBusy() || RefusedBusyBefore(rdata)) {
        RespondStateless(rdata, PJSIP_SC_BUSY_HERE, nullptr);
        RecordCallerRefusedBusy(rdata);
        return PJ_TRUE;
    }
    return PJ_FALSE;
}

} // namespace

void CloseIncomingCallGate() {
    g_closed = true;
}

pj_status_t RegisterIncomingCallGate() {
    g_closed = false;
    return pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &g_gate);
}
