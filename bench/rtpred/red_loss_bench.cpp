// Residual frame loss of redundant G.729 against plain G.729 at random packet
// loss, with the RFC 2198 expectation p^2 beside it. The codec's own encode and
// parse feed a pjmedia jitter buffer that plays out 60 ms behind, as the stream
// does: one 20 ms packet put and two 10 ms frames taken per tick.
#include "red_codec.h"

#include <pjlib.h>
#include <pjmedia.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr unsigned kPackets = 50000;
constexpr unsigned kDelayFrames = 6;

struct Result {
    double residual;
    double seconds;
};

Result Simulate(pjmedia_codec_mgr* mgr, pj_pool_t* pool, bool red, double loss, unsigned seed) {
    const pj_str_t id = pj_str(const_cast<char*>(kRedCodecId));
    const pjmedia_codec_info* info = nullptr;
    unsigned count = 1;
    pjmedia_codec_mgr_find_codecs_by_id(mgr, &id, &count, &info, nullptr);
    pjmedia_codec_param param;
    pjmedia_codec_mgr_get_default_param(mgr, info, &param);
    param.setting.vad = 0;

    // The stream's word on its payload types, as pjsua's precreate hook gives it.
    pjsua_on_stream_precreate_param prm;
    pj_bzero(&prm, sizeof(prm));
    prm.stream_info.type = PJMEDIA_TYPE_AUDIO;
    prm.stream_info.info.aud.fmt = *info;
    prm.stream_info.info.aud.tx_pt = prm.stream_info.info.aud.rx_pt = red ? 104 : 96;
    prm.stream_info.info.aud.param = &param;
    RedOnStreamPrecreate(&prm);
    pjmedia_codec_param open_param = *pjmedia_codec_param_clone(pool, &param);

    pjmedia_codec *tx = nullptr, *rx = nullptr;
    pjmedia_codec_mgr_alloc_codec(mgr, info, &tx);
    pjmedia_codec_mgr_alloc_codec(mgr, info, &rx);
    pjmedia_codec_init(tx, pool);
    pjmedia_codec_init(rx, pool);
    pjmedia_codec_open(tx, &open_param);
    pjmedia_codec_open(rx, &open_param);

    pj_str_t name = pj_str(const_cast<char*>("bench"));
    pjmedia_jbuf* jb = nullptr;
    pjmedia_jbuf_create(pool, &name, 15, 10, 50, &jb);
    pjmedia_jbuf_set_fixed(jb, kDelayFrames);

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coin(0, 1);
    std::vector<pj_int16_t> pcm(160);
    std::vector<pj_uint8_t> packet(295);
    std::vector<pj_uint8_t> out(15);
    double phase = 0;
    unsigned missing = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned n = 0; n < kPackets; ++n) {
        for (unsigned i = 0; i < pcm.size(); ++i) {
            phase += 2 * M_PI * (300 + 200 * std::sin((n * 160 + i) * 0.0007)) / 8000;
            pcm[i] = static_cast<pj_int16_t>(6000 * std::sin(phase));
        }
        pjmedia_frame in{}, enc{};
        in.type = PJMEDIA_FRAME_TYPE_AUDIO;
        in.buf = pcm.data();
        in.size = pcm.size() * 2;
        enc.buf = packet.data();
        pjmedia_codec_encode(tx, &in, static_cast<unsigned>(packet.size()), &enc);

        if (coin(rng) >= loss) {
            pj_timestamp ts;
            ts.u64 = 160000 + static_cast<pj_uint64_t>(n) * 160;
            pjmedia_frame frames[16];
            unsigned cnt = 16;
            if (pjmedia_codec_parse(rx, packet.data(), enc.size, &ts, &cnt, frames) == PJ_SUCCESS) {
                for (unsigned i = 0; i < cnt; ++i)
                    pjmedia_jbuf_put_frame3(jb, frames[i].buf, frames[i].size, frames[i].bit_info,
                                            static_cast<int>(frames[i].timestamp.u64 / 80),
                                            static_cast<pj_uint32_t>(ts.u64), nullptr);
            }
        }
        for (int k = 0; k < 2; ++k) {
            char type;
            pj_size_t size = out.size();
            pjmedia_jbuf_get_frame2(jb, out.data(), &size, &type, nullptr);
            // Every frame due after the first packets have filled the buffer
            // and not there to decode is one the decoder must conceal.
            if (n >= kDelayFrames && type != PJMEDIA_JB_NORMAL_FRAME)
                ++missing;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    pjmedia_jbuf_destroy(jb);
    pjmedia_codec_close(tx);
    pjmedia_codec_close(rx);
    pjmedia_codec_mgr_dealloc_codec(mgr, tx);
    pjmedia_codec_mgr_dealloc_codec(mgr, rx);
    return {static_cast<double>(missing) / (2.0 * (kPackets - kDelayFrames)), seconds};
}

} // namespace

int main() {
    pj_init();
    pj_log_set_level(1);
    pj_caching_pool cp;
    pj_caching_pool_init(&cp, nullptr, 0);
    pjmedia_endpt* endpt = nullptr;
    pjmedia_endpt_create2(&cp.factory, nullptr, 0, &endpt);
    RedCodecRegister(endpt);
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    pj_pool_t* pool = pj_pool_create(&cp.factory, "bench", 64000, 64000, nullptr);

    std::printf("%u packets of 20 ms per run, random loss, jitter buffer 60 ms\n", kPackets);
    std::printf("%-12s %-16s %-16s %-12s %s\n", "packet loss", "plain G.729", "red (RFC 2198)", "p^2",
                "ms/run");
    for (double p : {0.01, 0.05, 0.10}) {
        const Result plain = Simulate(mgr, pool, false, p, 7);
        const Result red = Simulate(mgr, pool, true, p, 7);
        std::printf("%-12.0f %-16.4f %-16.4f %-12.4f %.0f / %.0f\n", p * 100, plain.residual, red.residual,
                    p * p, plain.seconds * 1000, red.seconds * 1000);
    }

    pj_pool_release(pool);
    pjmedia_endpt_destroy(endpt);
    pj_caching_pool_destroy(&cp);
    pj_shutdown();
    return 0;
}
