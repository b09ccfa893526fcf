/*
 * Tests the "red" codec entry through a pjmedia endpoint without worker threads: its registered
 * parameters, what encode and parse produce depending on the payload types the stream hook passes,
 * which streams get the red jitter buffer settings, and how the SDP hook renumbers red to 104.
 * SetUp registers the codec and looks up its single entry. OpenForStream runs the default
 * parameters through RedOnStreamPrecreate the way a stream would before opening. TearDown closes
 * and frees every opened codec before releasing the pool, the endpoint and the caching pool, in
 * that order.
 */
#include "red_codec.h"
#include "red_jitter.h"

#include <gtest/gtest.h>

#include <pjlib.h>
#include <pjmedia.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A media endpoint without threads, with the codec registered.
class RedCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // pj_init must come before any pool or endpoint; every test runs its own init and shutdown
        // pair.
        ASSERT_EQ(pj_init(), PJ_SUCCESS);
        // Level 1 keeps pjmedia's log to errors while tests run.
        pj_log_set_level(1);
        pj_caching_pool_init(&cp_, nullptr, 0);
        ASSERT_EQ(pjmedia_endpt_create2(&cp_.factory, nullptr, 0, &endpt_), PJ_SUCCESS);
        // The codec must be registered before the lookup below, or the manager finds no entry
        // under its id.
        ASSERT_EQ(RedCodecRegister(endpt_), PJ_SUCCESS);
        mgr_ = pjmedia_endpt_get_codec_mgr(endpt_);
        // This pool holds parameter copies, codec state and parsed SDP; it is released only after
        // every codec made from it is closed.
        pool_ = pj_pool_create(&cp_.factory, "redtest", 4000, 4000, nullptr);
        pj_str_t id = pj_str(const_cast<char*>(kRedCodecId));
        unsigned count = 1;
        // count goes in as room for one entry and comes back as the number found; exactly one
        // entry must exist under the id.
        ASSERT_EQ(pjmedia_codec_mgr_find_codecs_by_id(mgr_, &id, &count, &info_, nullptr), PJ_SUCCESS);
        ASSERT_EQ(count, 1u);
    }
    void TearDown() override {
        // Each codec is closed before it is handed back to the manager, and all of them go before
        // their pool is released.
        for (pjmedia_codec* c : codecs_) {
            pjmedia_codec_close(c);
            pjmedia_codec_mgr_dealloc_codec(mgr_, c);
        }
        pj_pool_release(pool_);
        pjmedia_endpt_destroy(endpt_);
        pj_caching_pool_destroy(&cp_);
        pj_shutdown();
    }

    // Opens a codec as pjmedia's stream does after pjsua's precreate
    // callback: the stream info's parameters go through the hook, are copied,
    // and the copy is handed to open().
    pjmedia_codec* OpenForStream(unsigned tx_pt, unsigned rx_pt, bool through_hook = true) {
        pjmedia_codec_param param;
        EXPECT_EQ(pjmedia_codec_mgr_get_default_param(mgr_, info_, &param), PJ_SUCCESS);
        if (through_hook) {
            // Zeroed so that every field the hook might read, apart from those set below, is zero.
            pjsua_on_stream_precreate_param prm;
            pj_bzero(&prm, sizeof(prm));
            prm.stream_info.type = PJMEDIA_TYPE_AUDIO;
            prm.stream_info.info.aud.fmt = *info_;
            prm.stream_info.info.aud.tx_pt = tx_pt;
            prm.stream_info.info.aud.rx_pt = rx_pt;
            // The hook changes the local param through this pointer, so its changes are in place
            // before the clone is taken.
            prm.stream_info.info.aud.param = &param;
            RedOnStreamPrecreate(&prm);
        }
        // open() gets a copy, as from a stream, so only what the hook wrote into param itself
        // reaches the codec.
        pjmedia_codec_param copy = *pjmedia_codec_param_clone(pool_, &param);
        pjmedia_codec* codec = nullptr;
        EXPECT_EQ(pjmedia_codec_mgr_alloc_codec(mgr_, info_, &codec), PJ_SUCCESS);
        EXPECT_EQ(pjmedia_codec_init(codec, pool_), PJ_SUCCESS);
        EXPECT_EQ(pjmedia_codec_open(codec, &copy), PJ_SUCCESS);
        // Recorded so TearDown closes and frees it.
        codecs_.push_back(codec);
        return codec;
    }

    // Encodes 20 ms of a tone that changes with n, into a stream-sized buffer.
    Bytes Encode(pjmedia_codec* codec, int n) {
        // 160 samples make 20 ms at 8000 Hz; frequency and phase depend on n, so consecutive
        // payloads differ.
        std::vector<pj_int16_t> pcm(160);
        for (int i = 0; i < 160; ++i)
            pcm[i] = static_cast<pj_int16_t>(8000 * std::sin((n * 160 + i) * (0.05 + 0.01 * n)));
        // 295 bytes is the stream-sized room; the vector is cut to frame.size once encode reports
        // how much it wrote.
        Bytes out(295);
        pjmedia_frame in{}, frame{};
        in.type = PJMEDIA_FRAME_TYPE_AUDIO;
        in.buf = pcm.data();
        // Bytes, two per 16-bit sample.
        in.size = pcm.size() * 2;
        frame.buf = out.data();
        EXPECT_EQ(pjmedia_codec_encode(codec, &in, static_cast<unsigned>(out.size()), &frame), PJ_SUCCESS);
        out.resize(frame.size);
        return out;
    }

    pj_caching_pool cp_{};
    pjmedia_endpt* endpt_ = nullptr;
    pjmedia_codec_mgr* mgr_ = nullptr;
    pj_pool_t* pool_ = nullptr;
    const pjmedia_codec_info* info_ = nullptr;
    std::vector<pjmedia_codec*> codecs_;
};

TEST_F(RedCodecTest, EntryIsG729At8000HzUnderPayloadType104) {
    EXPECT_EQ(info_->pt, 104u);
    EXPECT_EQ(std::string(info_->encoding_name.ptr, info_->encoding_name.slen), "red");
    pjmedia_codec_param p;
    ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr_, info_, &p), PJ_SUCCESS);
    EXPECT_EQ(p.info.clock_rate, 8000u);
    EXPECT_EQ(p.info.channel_cnt, 1u);
    EXPECT_EQ(p.info.avg_bps, 8000u);
    EXPECT_EQ(p.info.max_bps, 11800u);
    // A 10 ms frame with two frames per packet gives 20 ms packets of two 10-byte G.729 frames.
    EXPECT_EQ(p.info.frm_ptime, 10u);
    EXPECT_EQ(p.setting.frm_per_pkt, 2u);
    EXPECT_EQ(p.setting.dec_fmtp.cnt, 0u) << "the entry has no fmtp of its own";
}

TEST_F(RedCodecTest, SendsLayoutOnlyWhenOutgoingTypeIs104) {
    // size is the first packet's length: 45 is a 5-byte header, a 20-byte block and a 20-byte
    // primary, while 20 is a plain G.729 payload; the incoming type plays no part.
    struct Case {
        unsigned tx, rx;
        bool hook;
        std::size_t size;
    } cases[] = {{104, 104, true, 45},
                 {104, 96, true, 45},
                 {96, 104, true, 20},
                 {96, 96, true, 20},
                 // Without word from the stream the entry's own number holds.
                 {0, 0, false, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tx " + std::to_string(c.tx) + " rx " + std::to_string(c.rx));
        pjmedia_codec* codec = OpenForStream(c.tx, c.rx, c.hook);
        const Bytes first = Encode(codec, 0);
        ASSERT_EQ(first.size(), c.size);
        // Nothing went before the first packet, so its block must be all zero.
        if (c.size == 45) {
            EXPECT_EQ(Bytes(first.begin(), first.begin() + 5), (Bytes{0x92, 0x02, 0x80, 0x14, 0x12}));
            EXPECT_EQ(Bytes(first.begin() + 5, first.begin() + 25), Bytes(20, 0));
        }
    }
}

TEST_F(RedCodecTest, PacketCarriesThePreviousPacketsPayload) {
    pjmedia_codec* codec = OpenForStream(104, 104);
    Bytes previous;
    for (int n = 0; n < 6; ++n) {
        const Bytes out = Encode(codec, n);
        ASSERT_EQ(out.size(), 45u);
        if (!previous.empty()) {
            // The block at bytes 5 to 25 must equal the previous packet's primary, bytes 25 to 45.
            EXPECT_EQ(Bytes(out.begin() + 5, out.begin() + 25), Bytes(previous.begin() + 25, previous.end()))
                << "packet " << n;
        }
        previous = out;
    }
}

TEST_F(RedCodecTest, ParseReadsLayoutOnlyWhenIncomingTypeIs104) {
    pjmedia_codec* sender = OpenForStream(104, 104);
    // The first packet is thrown away so that the second carries the first's payload as its block.
    Encode(sender, 0);
    Bytes packet = Encode(sender, 1);
    for (unsigned rx : {104u, 96u}) {
        SCOPED_TRACE("rx " + std::to_string(rx));
        // Outgoing type 96 for every receiver, so only the incoming type decides how parse reads
        // the packet.
        pjmedia_codec* receiver = OpenForStream(96, rx);
        pjmedia_frame frames[16];
        unsigned count = 16;
        pj_timestamp ts;
        // With timestamp 3200 the two primary frames are stamped 3200 and 3280, 80 samples apart,
        // and the block's two frames go back one offset of 160: 3040 and 3120.
        ts.u64 = 3200;
        ASSERT_EQ(pjmedia_codec_parse(receiver, packet.data(), packet.size(), &ts, &count, frames),
                  PJ_SUCCESS);
        if (rx == 104) {
            ASSERT_EQ(count, 4u);
            const std::uint64_t stamps[] = {3200, 3280, 3040, 3120};
            for (unsigned i = 0; i < 4; ++i)
                EXPECT_EQ(frames[i].timestamp.u64, stamps[i]);
        } else {
            // Read as plain G.729, 45 bytes give four 10-byte frames and one 5-byte rest.
            EXPECT_EQ(count, 5u) << "plain G.729: 45 bytes cut into 10-byte frames";
        }
    }
}

TEST_F(RedCodecTest, OnlyStreamsReceiving104GetTheRedJitterBuffer) {
    // A PCMU entry that the cases below put under payload type 104.
    pjmedia_codec_info pcmu{};
    pcmu.type = PJMEDIA_TYPE_AUDIO;
    pcmu.pt = 0;
    pcmu.encoding_name = pj_str(const_cast<char*>("PCMU"));
    pcmu.clock_rate = 8000;
    pcmu.channel_cnt = 1;
    struct Case {
        const pjmedia_codec_info* fmt;
        unsigned tx, rx;
        bool red_buffer;
    } cases[] = {{info_, 104, 104, true},
                 {info_, 96, 104, true},
                 {info_, 104, 96, false},
                 {info_, 96, 96, false},
                 // Another codec under the same number carries no blocks.
                 {&pcmu, 104, 104, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tx " + std::to_string(c.tx) + " rx " + std::to_string(c.rx));
        pjmedia_codec_param param;
        // The red entry's default parameters serve every case, PCMU included; only the stream's
        // format differs.
        ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr_, info_, &param), PJ_SUCCESS);
        pjsua_on_stream_precreate_param prm;
        pj_bzero(&prm, sizeof(prm));
        prm.stream_info.type = PJMEDIA_TYPE_AUDIO;
        pjmedia_stream_info& si = prm.stream_info.info.aud;
        si.fmt = *c.fmt;
        si.tx_pt = c.tx;
        si.rx_pt = c.rx;
        si.param = &param;
        // What pjsua fills in from the program's media config.
        si.jb_init = si.jb_min_pre = si.jb_max_pre = si.jb_max = -1;
        // The non-default discard setting shows whether the hook overwrote it.
        si.jb_discard_algo = PJMEDIA_JB_DISCARD_PROGRESSIVE;
        RedOnStreamPrecreate(&prm);
        // The red buffer settings apply only when the format is red and the incoming type is 104;
        // the outgoing type makes no difference.
        if (c.red_buffer) {
            EXPECT_EQ(si.jb_init, kRedJitterBuffer.init_ms);
            EXPECT_EQ(si.jb_min_pre, kRedJitterBuffer.min_prefetch_ms);
            EXPECT_EQ(si.jb_max_pre, kRedJitterBuffer.max_prefetch_ms);
            EXPECT_EQ(si.jb_max, kRedJitterBuffer.max_ms);
            EXPECT_EQ(si.jb_discard_algo, kRedJitterBuffer.discard);
            // At least one packet's worth beyond the packet interval.
            EXPECT_GE(si.jb_min_pre, 40);
        } else {
            EXPECT_EQ(si.jb_init, -1);
            EXPECT_EQ(si.jb_min_pre, -1);
            EXPECT_EQ(si.jb_max_pre, -1);
            EXPECT_EQ(si.jb_max, -1);
            EXPECT_EQ(si.jb_discard_algo, PJMEDIA_JB_DISCARD_PROGRESSIVE);
        }
    }
}

TEST_F(RedCodecTest, DecodesWhatItEncodes) {
    // Outgoing type 96 makes Encode return a plain 20-byte G.729 payload, decoded here in two
    // 10-byte halves.
    pjmedia_codec* codec = OpenForStream(96, 96);
    pj_int16_t pcm[80];
    double energy = 0;
    for (int n = 0; n < 10; ++n) {
        Bytes bits = Encode(codec, n);
        for (int half = 0; half < 2; ++half) {
            pjmedia_frame in{}, out{};
            in.type = PJMEDIA_FRAME_TYPE_AUDIO;
            // Each 10-byte half decodes to 80 samples, 160 bytes, which is 10 ms.
            in.buf = bits.data() + 10 * half;
            in.size = 10;
            out.buf = pcm;
            ASSERT_EQ(pjmedia_codec_decode(codec, &in, sizeof pcm, &out), PJ_SUCCESS);
            ASSERT_EQ(out.size, sizeof pcm);
            for (pj_int16_t s : pcm)
                energy += double(s) * s;
        }
    }
    // The sum of squared samples over the ten 20 ms payloads must exceed 1e6.
    EXPECT_GT(energy, 1e6) << "a loud tone must decode to audible samples";
}

// --- SDP -------------------------------------------------------------------

std::string FormatList(const pjmedia_sdp_media* m) {
    // Joins the m= line's payload types with single spaces, for comparison with an expected
    // string.
    std::string s;
    for (unsigned i = 0; i < m->desc.fmt_count; ++i)
        s += (i ? " " : "") + std::string(m->desc.fmt[i].ptr, m->desc.fmt[i].slen);
    return s;
}

// Returns the value of the attribute with this name for this format, or an empty string; the value
// includes the number itself, as in "96 red/8000".
std::string Attr(const pjmedia_sdp_media* m, const char* name, const char* fmt) {
    const pj_str_t f = pj_str(const_cast<char*>(fmt));
    const pjmedia_sdp_attr* a = pjmedia_sdp_media_find_attr2(m, name, &f);
    return a ? std::string(a->value.ptr, a->value.slen) : std::string();
}

TEST_F(RedCodecTest, LocalOfferMovesRedTo104) {
    // pjmedia's own offer numbers the dynamic entry from 96.
    pj_str_t id = pj_str(const_cast<char*>("red"));
    // Priority 255 makes sure red is part of the offer the endpoint creates.
    pjmedia_codec_mgr_set_codec_priority(mgr_, &id, 255);
    pjmedia_sock_info sock{};
    // The addresses only give create_sdp something to put in its lines.
    pj_sockaddr_init(pj_AF_INET(), &sock.rtp_addr_name, nullptr, 4000);
    pj_sockaddr_init(pj_AF_INET(), &sock.rtcp_addr_name, nullptr, 4001);
    pjmedia_sdp_session* sdp = nullptr;
    ASSERT_EQ(pjmedia_endpt_create_sdp(endpt_, pool_, 1, &sock, &sdp), PJ_SUCCESS);
    const pjmedia_sdp_media* m = sdp->media[0];
    ASSERT_EQ(Attr(m, "rtpmap", "96"), "96 red/8000");

    // A null remote SDP makes this a local offer, which is the case the hook renumbers.
    RedOnCallSdpCreated(sdp, pool_, nullptr);
    // Only the first format is checked: 104 must lead the list.
    EXPECT_EQ(FormatList(m).substr(0, 3), "104");
    EXPECT_EQ(Attr(m, "rtpmap", "104"), "104 red/8000");
    // The old number's rtpmap must be gone, not kept alongside the new one.
    EXPECT_EQ(Attr(m, "rtpmap", "96"), "");
    EXPECT_EQ(pjmedia_sdp_validate(sdp), PJ_SUCCESS);
}

// One offer and its expected result: formats is the whole format list afterwards, rtpmap104 the
// expected value of 104's rtpmap, and fmtp_value the fmtp expected under fmtp_moved.
struct SdpCase {
    const char* name;
    const char* media; // m= line and attributes of the offer
    bool answer;
    const char* formats;
    const char* rtpmap104;
    const char* fmtp_moved; // fmt whose fmtp must follow its format, or ""
    const char* fmtp_value;
};

void PrintTo(const SdpCase& c, std::ostream* os) {
    *os << c.name;
}

class RedSdp : public RedCodecTest, public ::testing::WithParamInterface<SdpCase> {};

TEST_P(RedSdp, RenumbersOnlyOffersAndKeepsNumbersUnique) {
    const SdpCase& c = GetParam();
    std::string text = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n";
    text += c.media;
    pjmedia_sdp_session* sdp = nullptr;
    ASSERT_EQ(pjmedia_sdp_parse(pool_, text.data(), text.size(), &sdp), PJ_SUCCESS);
    // For an answer the hook gets a clone as the remote SDP; for an offer it gets null.
    pjmedia_sdp_session* remote = c.answer ? pjmedia_sdp_session_clone(pool_, sdp) : nullptr;
    RedOnCallSdpCreated(sdp, pool_, remote);
    const pjmedia_sdp_media* m = sdp->media[0];
    EXPECT_EQ(FormatList(m), c.formats);
    EXPECT_EQ(Attr(m, "rtpmap", "104"), c.rtpmap104);
    // An empty fmtp_moved skips the fmtp check.
    if (*c.fmtp_moved) {
        EXPECT_EQ(Attr(m, "fmtp", c.fmtp_moved), c.fmtp_value);
    }
    // The rewritten SDP must still pass pjmedia's checks, so no number may appear twice.
    EXPECT_EQ(pjmedia_sdp_validate(sdp), PJ_SUCCESS);
}

// When 104 is already taken, that format swaps with red and moves to 96 together with its fmtp;
// answers, SDP without red and red at a clock rate other than 8000 stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedSdp,
    ::testing::Values(
        SdpCase{"OfferAt96",
                "m=audio 4000 RTP/AVP 96 18 8 0 120\r\na=rtpmap:96 red/8000\r\n"
                "a=rtpmap:120 telephone-event/8000\r\na=fmtp:120 0-16\r\n",
                false, "104 18 8 0 120", "104 red/8000", "120", "120 0-16"},
        SdpCase{"OfferWith104Taken",
                "m=audio 4000 RTP/AVP 96 104 18\r\na=rtpmap:96 red/8000\r\na=rtpmap:104 speex/32000\r\n"
                "a=fmtp:104 mode=any\r\n",
                false, "104 96 18", "104 red/8000", "96", "96 mode=any"},
        SdpCase{"AlreadyAt104", "m=audio 4000 RTP/AVP 104 18\r\na=rtpmap:104 red/8000\r\n", false, "104 18",
                "104 red/8000", "", ""},
        SdpCase{"AnswerLeftAlone", "m=audio 4000 RTP/AVP 96 18\r\na=rtpmap:96 red/8000\r\n", true, "96 18",
                "", "", ""},
        SdpCase{"NoRed", "m=audio 4000 RTP/AVP 18 8\r\n", false, "18 8", "", "", ""},
        SdpCase{"RedOfAnotherRate", "m=audio 4000 RTP/AVP 96 18\r\na=rtpmap:96 red/16000\r\n", false, "96 18",
                "", "", ""}),
    [](const ::testing::TestParamInfo<SdpCase>& tp) { return std::string(tp.param.name); });

} // namespace
