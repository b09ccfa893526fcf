/*
 * Plugs G.729 into pjmedia's codec manager under the name "red" at 8000 Hz mono, optionally
 * wrapping each encoded payload in a redundancy layout. RedCodecRegister installs one global
 * factory that answers capability queries and allocates one pool-backed RedCodec per stream.
 * pjmedia then drives open, encode, parse, decode and recover on that object through g_codec_op.
 * Before a stream is created, RedOnStreamPrecreate writes a direction entry into the decoder
 * format parameters. CodecOpen reads that entry to set tx_red and rx_red, which decide whether
 * encode wraps and parse unwraps.
 */
#include "red_codec.h"

#include "crash_stack.h"
#include "red_frames.h"
#include "red_jitter.h"
#include "red_payload.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
#include <pjmedia/codec.h>
#include <pjmedia/endpoint.h>
#include <pjmedia/errno.h>

#include <cstring>
#include <new>

namespace {

constexpr unsigned kClockRate = 8000;
constexpr unsigned kChannels = 1;
constexpr unsigned kDefaultBps = 8000;
constexpr unsigned kMaxBps = 11800;
constexpr unsigned kFramesPerPacket = 2;
constexpr const char* kEncodingName = "red";

// The stream tells the codec which of its directions run under payload type
// 104 through a private entry in the decoder's format parameters, set in
// on_stream_precreate and copied by pjmedia into the parameters of open().
constexpr const char* kDirectionParam = "x-qzv-red";

// Per-stream state placed in its own pool by FactoryAllocCodec; base.codec_data points back at the
// object so AsRed can recover it from the pjmedia handle. plc chooses concealment over zeros in
// CodecRecover, and history carries what RedWrapPayload needs between packets.
struct RedCodec {
    pjmedia_codec base;
    pj_pool_t* pool = nullptr;
    bcg729EncoderChannelContextStruct* encoder = nullptr;
    bcg729DecoderChannelContextStruct* decoder = nullptr;
    bool tx_red = false;
    bool rx_red = false;
    bool plc = true;
    RedHistory history;
};

struct RedFactory {
    pjmedia_codec_factory base;
    pjmedia_endpt* endpt = nullptr;
};

// The only factory instance; endpt is non-null just while it is registered, so the codec serves
// one endpoint at a time.
RedFactory g_factory;

RedCodec* AsRed(pjmedia_codec* codec) {
    return static_cast<RedCodec*>(codec->codec_data);
}

// The payload type is not compared, so the entry matches whatever number negotiation gave it;
// CodecOpen and RedOnStreamPrecreate check the number separately.
bool IsRedInfo(const pjmedia_codec_info* info) {
    const pj_str_t name = pj_str(const_cast<char*>(kEncodingName));
    return info->type == PJMEDIA_TYPE_AUDIO && pj_stricmp(&info->encoding_name, &name) == 0 &&
           info->clock_rate == kClockRate && info->channel_cnt == kChannels;
}

// --- codec operations -------------------------------------------------------

pj_status_t CodecInit(pjmedia_codec*, pj_pool_t*) {
    return PJ_SUCCESS;
}

void CloseChannels(RedCodec* red) {
    if (red->encoder) {
        closeBcg729EncoderChannel(red->encoder);
        red->encoder = nullptr;
    }
    if (red->decoder) {
        closeBcg729DecoderChannel(red->decoder);
        red->decoder = nullptr;
    }
}

pj_status_t CodecOpen(pjmedia_codec* codec, pjmedia_codec_param* param) {
    RedCodec* red = AsRed(codec);
    // Channels left from an earlier open are closed first so reopening does not leave them
    // allocated.
    CloseChannels(red);

    // Without word from the stream both directions are taken to run under
    // the entry's own number.
    red->tx_red = red->rx_red = param->info.pt == kRedPayloadType;
    const pjmedia_codec_fmtp& fmtp = param->setting.dec_fmtp;
    // A direction entry overrides the default: "tr" sets both flags, "t" only tx_red, "r" only
    // rx_red, and "-" or an empty value clears both because neither letter is present.
    for (unsigned i = 0; i < fmtp.cnt; ++i) {
        if (pj_strcmp2(&fmtp.param[i].name, kDirectionParam) != 0)
            continue;
        const pj_str_t& v = fmtp.param[i].val;
        const auto has = [&v](char c) { return v.slen > 0 && std::memchr(v.ptr, c, v.slen) != nullptr; };
        red->tx_red = has('t');
        red->rx_red = has('r');
    }
    red->plc = param->setting.plc != 0;
    // Resetting the history keeps a reopened codec from wrapping a payload left over from its
    // previous session.
    red->history = RedHistory{};

    // The encoder's voice activity detection follows the negotiated vad setting; if either channel
    // fails, both are dropped and PJ_ENOMEM is returned.
    red->encoder = initBcg729EncoderChannel(param->setting.vad ? 1 : 0);
    red->decoder = initBcg729DecoderChannel();
    if (!red->encoder || !red->decoder) {
        CloseChannels(red);
        return PJ_ENOMEM;
    }
    return PJ_SUCCESS;
}

pj_status_t CodecClose(pjmedia_codec* codec) {
    CloseChannels(AsRed(codec));
    return PJ_SUCCESS;
}

// Only the concealment choice changes while open; direction and VAD take effect on the next
// CodecOpen.
pj_status_t CodecModify(pjmedia_codec* codec, const pjmedia_codec_param* param) {
    AsRed(codec)->plc = param->setting.plc != 0;
    return PJ_SUCCESS;
}

pj_status_t CodecParse(pjmedia_codec* codec, void* pkt, pj_size_t pkt_size, const pj_timestamp* ts,
                       unsigned* frame_cnt, pjmedia_frame frames[]) {
    ProvideCrashStack(); // the stream's receive and sound threads
    PJ_ASSERT_RETURN(codec && pkt && ts && frame_cnt && frames, PJ_EINVAL);
    // rx_red is used instead of the payload type because a stream may receive 104 while sending
    // another number.
    return RedParseFrames(AsRed(codec)->rx_red, pkt, pkt_size, ts, frame_cnt, frames);
}

pj_status_t CodecEncode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                        pjmedia_frame* output) {
    ProvideCrashStack(); // the stream's receive and sound threads
    PJ_ASSERT_RETURN(codec && input && output, PJ_EINVAL);
    RedCodec* red = AsRed(codec);
    PJ_ASSERT_RETURN(red->encoder, PJ_EINVALIDOP);

    // A null input buffer is encoded as silence but still consumes 80 samples per frame, so 160
    // samples run the encoder twice either way.
    static const pj_int16_t kSilence[kG729FrameSamples] = {};
    const auto* pcm = static_cast<const pj_int16_t*>(input->buf);
    unsigned samples = static_cast<unsigned>(input->size / sizeof(pj_int16_t));
    auto* out = static_cast<pj_uint8_t*>(output->buf);
    std::size_t size = 0;

    while (samples >= kG729FrameSamples) {
        // Room for a full 10-byte frame is demanded before each call, even when the encoder writes
        // fewer bytes.
        if (output_buf_len < size + kG729FrameBytes)
            return PJMEDIA_CODEC_EFRMTOOSHORT;
        pj_uint8_t len = 0;
        bcg729Encoder(red->encoder, pcm ? pcm : kSilence, out + size, &len);
        // The encoder reports each frame's length, so shorter outputs under voice activity
        // detection are packed back to back.
        size += len;
        if (pcm)
            pcm += kG729FrameSamples;
        samples -= kG729FrameSamples;
    }

    if (red->tx_red) {
        // RedWrapPayload rewrites the encoded bytes in place within output_buf_len; a negative
        // result means the wrapped payload does not fit.
        const long wrapped = RedWrapPayload(red->history, out, size, output_buf_len);
        if (wrapped < 0)
            return PJMEDIA_CODEC_EFRMTOOSHORT;
        size = static_cast<std::size_t>(wrapped);
    }

    output->size = size;
    output->type = size ? PJMEDIA_FRAME_TYPE_AUDIO : PJMEDIA_FRAME_TYPE_NONE;
    output->timestamp = input->timestamp;
    return PJ_SUCCESS;
}

// Frame kinds by length: 10 bytes speech at 8000 bit/s, 2 bytes silence
// description; bcg729 has no 6400 or 11800 bit/s mode, so those and anything
// else are decoded as lost.
pj_status_t CodecDecode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                        pjmedia_frame* output) {
    ProvideCrashStack(); // the stream's receive and sound threads
    PJ_ASSERT_RETURN(codec && input && output, PJ_EINVAL);
    RedCodec* red = AsRed(codec);
    PJ_ASSERT_RETURN(red->decoder, PJ_EINVALIDOP);
    // Each call yields one 10 ms frame of 80 samples (160 bytes), so the buffer must hold at least
    // that.
    if (output_buf_len < kG729FrameSamples * sizeof(pj_int16_t))
        return PJMEDIA_CODEC_EPCMTOOSHORT;

    auto* pcm = static_cast<pj_int16_t*>(output->buf);
    const auto* bits = static_cast<const pj_uint8_t*>(input->buf);
    // The decoder's flags are erasure, silence description and RFC 3389 payload, in that order.
    // Speech sets none, and a 2-byte frame sets the second. Anything else is decoded as an erased
    // frame with no input bits.
    if (input->size == kG729FrameBytes)
        bcg729Decoder(red->decoder, bits, kG729FrameBytes, 0, 0, 0, pcm);
    else if (input->size == 2)
        bcg729Decoder(red->decoder, bits, 2, 0, 1, 0, pcm);
    else
        bcg729Decoder(red->decoder, nullptr, 0, 1, 0, 0, pcm);

    output->size = kG729FrameSamples * sizeof(pj_int16_t);
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->timestamp = input->timestamp;
    return PJ_SUCCESS;
}

pj_status_t CodecRecover(pjmedia_codec* codec, unsigned output_buf_len, pjmedia_frame* output) {
    ProvideCrashStack(); // the stream's receive and sound threads
    PJ_ASSERT_RETURN(codec && output, PJ_EINVAL);
    RedCodec* red = AsRed(codec);
    PJ_ASSERT_RETURN(red->decoder, PJ_EINVALIDOP);
    if (output_buf_len < kG729FrameSamples * sizeof(pj_int16_t))
        return PJMEDIA_CODEC_EPCMTOOSHORT;

    auto* pcm = static_cast<pj_int16_t*>(output->buf);
    // With plc the decoder extrapolates from its state as for a lost frame; without it the gap
    // becomes 80 zero samples.
    if (red->plc)
        bcg729Decoder(red->decoder, nullptr, 0, 1, 0, 0, pcm);
    else
        std::memset(pcm, 0, kG729FrameSamples * sizeof(pj_int16_t));
    output->size = kG729FrameSamples * sizeof(pj_int16_t);
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    return PJ_SUCCESS;
}

pjmedia_codec_op g_codec_op = {
    &CodecInit, &CodecOpen, &CodecClose, &CodecModify, &CodecParse, &CodecEncode, &CodecDecode, &CodecRecover,
};

// --- factory operations -----------------------------------------------------

pj_status_t FactoryTestAlloc(pjmedia_codec_factory*, const pjmedia_codec_info* info) {
    return IsRedInfo(info) ? PJ_SUCCESS : PJMEDIA_CODEC_EUNSUP;
}

pj_status_t FactoryDefaultAttr(pjmedia_codec_factory*, const pjmedia_codec_info* info,
                               pjmedia_codec_param* attr) {
    if (!IsRedInfo(info))
        return PJMEDIA_CODEC_EUNSUP;
    // Defaults give 10 ms frames (80 * 1000 / 8000) and two frames per packet under payload type
    // 104, so packets carry 20 ms, with VAD, comfort noise and concealment on.
    pj_bzero(attr, sizeof(*attr));
    attr->info.pt = static_cast<pj_uint8_t>(kRedPayloadType);
    attr->info.clock_rate = kClockRate;
    attr->info.channel_cnt = kChannels;
    attr->info.avg_bps = kDefaultBps;
    attr->info.max_bps = kMaxBps;
    attr->info.pcm_bits_per_sample = 16;
    attr->info.frm_ptime = static_cast<pj_uint16_t>(kG729FrameSamples * 1000 / kClockRate);
    attr->setting.frm_per_pkt = kFramesPerPacket;
    attr->setting.vad = 1;
    attr->setting.cng = 1;
    attr->setting.plc = 1;
    return PJ_SUCCESS;
}

pj_status_t FactoryEnumInfo(pjmedia_codec_factory*, unsigned* count, pjmedia_codec_info codecs[]) {
    // At least one slot is required; only the first is filled, and the count is set to one.
    PJ_ASSERT_RETURN(count && codecs && *count > 0, PJ_EINVAL);
    pj_bzero(&codecs[0], sizeof(codecs[0]));
    codecs[0].type = PJMEDIA_TYPE_AUDIO;
    codecs[0].pt = kRedPayloadType;
    codecs[0].encoding_name = pj_str(const_cast<char*>(kEncodingName));
    codecs[0].clock_rate = kClockRate;
    codecs[0].channel_cnt = kChannels;
    *count = 1;
    return PJ_SUCCESS;
}

pj_status_t FactoryAllocCodec(pjmedia_codec_factory*, const pjmedia_codec_info* info,
                              pjmedia_codec** p_codec) {
    PJ_ASSERT_RETURN(info && p_codec, PJ_EINVAL);
    if (!IsRedInfo(info))
        return PJMEDIA_CODEC_EUNSUP;
    // Each codec gets its own pool, so FactoryDeallocCodec frees everything by releasing it.
    pj_pool_t* pool = pjmedia_endpt_create_pool(g_factory.endpt, "red%p", 1024, 512);
    if (!pool)
        return PJ_ENOMEM;
    void* mem = pj_pool_zalloc(pool, sizeof(RedCodec));
    if (!mem) {
        pj_pool_release(pool);
        return PJ_ENOMEM;
    }
    // Placement new runs RedCodec's member initialisers over the zeroed pool memory; because the
    // pool runs no destructors, FactoryDeallocCodec calls it explicitly.
    auto* red = new (mem) RedCodec;
    red->pool = pool;
    red->base.codec_data = red;
    red->base.factory = &g_factory.base;
    red->base.op = &g_codec_op;
    *p_codec = &red->base;
    return PJ_SUCCESS;
}

pj_status_t FactoryDeallocCodec(pjmedia_codec_factory*, pjmedia_codec* codec) {
    PJ_ASSERT_RETURN(codec, PJ_EINVAL);
    RedCodec* red = AsRed(codec);
    CloseChannels(red);
    // The pool pointer is saved first because it lives inside the object about to be destroyed.
    pj_pool_t* pool = red->pool;
    red->~RedCodec();
    pj_pool_release(pool);
    return PJ_SUCCESS;
}

// If RedCodecUnregister already ran, endpt is null and there is nothing left to remove.
pj_status_t FactoryDestroy() {
    if (!g_factory.endpt)
        return PJ_SUCCESS;
    return RedCodecUnregister(g_factory.endpt);
}

pjmedia_codec_factory_op g_factory_op = {
    &FactoryTestAlloc,  &FactoryDefaultAttr,  &FactoryEnumInfo,
    &FactoryAllocCodec, &FactoryDeallocCodec, &FactoryDestroy,
};

} // namespace

pj_status_t RedCodecRegister(pjmedia_endpt* endpt) {
    PJ_ASSERT_RETURN(endpt, PJ_EINVAL);
    // A second registration is refused with PJ_EEXISTS; on a failed registration endpt is cleared
    // again so a later retry can succeed.
    if (g_factory.endpt)
        return PJ_EEXISTS;
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    if (!mgr)
        return PJ_EINVALIDOP;
    pj_bzero(&g_factory.base, sizeof(g_factory.base));
    g_factory.base.op = &g_factory_op;
    g_factory.endpt = endpt;
    const pj_status_t status = pjmedia_codec_mgr_register_factory(mgr, &g_factory.base);
    if (status != PJ_SUCCESS)
        g_factory.endpt = nullptr;
    return status;
}

pj_status_t RedCodecUnregister(pjmedia_endpt* endpt) {
    PJ_ASSERT_RETURN(endpt, PJ_EINVAL);
    // Only the endpoint that registered the factory can remove it; any other gets PJ_ENOTFOUND.
    if (g_factory.endpt != endpt)
        return PJ_ENOTFOUND;
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    g_factory.endpt = nullptr;
    return mgr ? pjmedia_codec_mgr_unregister_factory(mgr, &g_factory.base) : PJ_EINVALIDOP;
}

void RedOnStreamPrecreate(pjsua_on_stream_precreate_param* prm) {
    if (!prm || prm->stream_info.type != PJMEDIA_TYPE_AUDIO)
        return;
    pjmedia_stream_info& si = prm->stream_info.info.aud;
    if (!si.param || !IsRedInfo(&si.fmt))
        return;

    // RedSetJitterBuffer acts only when the stream receives 104.
    RedSetJitterBuffer(&si);

    const bool tx = si.tx_pt == kRedPayloadType;
    const bool rx = si.rx_pt == kRedPayloadType;
    // Static texts: pjmedia copies the parameters when it creates the stream.
    static char kBoth[] = "tr", kTx[] = "t", kRx[] = "r", kNone[] = "-";
    // For example, sending 104 while receiving 96 gives "t", so CodecOpen sets tx_red only.
    char* value = tx && rx ? kBoth : tx ? kTx : rx ? kRx : kNone;

    pjmedia_codec_fmtp& fmtp = si.param->setting.dec_fmtp;
    unsigned i = 0;
    // An existing direction entry is reused, otherwise the next slot is appended. If the list is
    // already full, nothing is written and CodecOpen falls back to comparing the payload type.
    while (i < fmtp.cnt && pj_strcmp2(&fmtp.param[i].name, kDirectionParam) != 0)
        ++i;
    if (i == PJMEDIA_CODEC_MAX_FMTP_CNT)
        return;
    if (i == fmtp.cnt)
        ++fmtp.cnt;
    fmtp.param[i].name = pj_str(const_cast<char*>(kDirectionParam));
    fmtp.param[i].val = pj_str(value);
}
