// Residual frame loss of redundant G.729 against plain G.729 behind a lossy,
// jittery path, measured on the receive side the program builds: the stream
// info goes through the program's own precreate hook, and the jitter buffer is
// made from it as pjmedia's stream makes it. Packets leave every 20 ms, arrive
// after a uniform 0..N ms delay unless lost, and are parsed by the codec into
// the buffer; play-out takes two 10 ms frames every 20 ms.
//
//   rtpred_loss_bench [--packets N] [--jitter MS] [--seeds S,S,..]
//                     [--loss P].. [--ge P_GOOD_BAD,P_BAD_GOOD]..
//
// Without a loss model it runs 1, 5 and 10 % independent loss and a
// Gilbert-Elliott channel with mean burst 2 at about 5 %.
#include "red_codec.h"

#include <pjlib.h>
#include <pjmedia.h>
#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kFramePtime = 10;  // ms of one G.729 frame
constexpr unsigned kPacketPtime = 20; // ms of one packet: two frames
constexpr unsigned kJbFrameSize = 15; // bytes; what the stream sizes for 11.8 kbit/s
constexpr pj_uint64_t kTsBase = 160000;
// Frames of the first and last second are left out of the counts: the
// buffer fills at the start and the last packets have no successor.
constexpr unsigned kEdgePackets = 50;

struct LossModel {
    bool burst = false; // Gilbert-Elliott: lost in the bad state
    double p = 0;       // independent: loss; Gilbert-Elliott: good -> bad
    double r = 0;       // Gilbert-Elliott: bad -> good
};

struct Options {
    unsigned packets = 100000;
    double jitter_ms = 20;
    std::vector<unsigned> seeds = {1, 2, 3};
    std::vector<LossModel> models;
};

struct Counts {
    unsigned long window_packets = 0;
    unsigned long lost_packets = 0;
    unsigned long ideal_lost_packets = 0; // n and n+1 both lost
    unsigned long plain_missing = 0;      // frames
    unsigned long red_missing = 0;
    double plain_delay_sum = 0; // ms, over frames played
    unsigned long plain_played = 0;
    double red_delay_sum = 0;
    unsigned long red_played = 0;
};

// Encoded packets of one direction of a call, the same every run.
struct Stream {
    std::vector<std::vector<pj_uint8_t>> packets;
};

pjmedia_codec_param DefaultParam(pjmedia_codec_mgr* mgr, const pjmedia_codec_info** info) {
    const pj_str_t id = pj_str(const_cast<char*>(kRedCodecId));
    unsigned count = 1;
    pjmedia_codec_mgr_find_codecs_by_id(mgr, &id, &count, info, nullptr);
    pjmedia_codec_param param;
    pjmedia_codec_mgr_get_default_param(mgr, *info, &param);
    param.setting.vad = 0;
    return param;
}

// The stream info pjsua hands the program's precreate hook, the jitter
// buffer filled in from the media config the program leaves at the stack's
// defaults. The hook's changes to the codec parameters land in `param`.
pjmedia_stream_info ProgramStreamInfo(const pjmedia_codec_info* info, pjmedia_codec_param* param, bool red) {
    pjsua_media_config media;
    pjsua_media_config_default(&media);
    pjsua_on_stream_precreate_param prm;
    pj_bzero(&prm, sizeof(prm));
    prm.stream_info.type = PJMEDIA_TYPE_AUDIO;
    pjmedia_stream_info& si = prm.stream_info.info.aud;
    si.fmt = *info;
    si.tx_pt = si.rx_pt = red ? kRedPayloadType : 18;
    si.param = param;
    si.jb_init = media.jb_init;
    si.jb_min_pre = media.jb_min_pre;
    si.jb_max_pre = media.jb_max_pre;
    si.jb_max = media.jb_max;
    si.jb_discard_algo = media.jb_discard_algo;
    RedOnStreamPrecreate(&prm);
    return si;
}

// The jitter buffer as pjmedia's stream creates it from the stream info
// (stream.c: milliseconds to frames, -1 for the stack's defaults).
pjmedia_jbuf* CreateStreamJbuf(pj_pool_t* pool, const pjmedia_stream_info& si) {
    const int ptime = static_cast<int>(kFramePtime);
    const unsigned max =
        si.jb_max >= ptime ? static_cast<unsigned>((si.jb_max + ptime - 1) / ptime) : 500 / kFramePtime;
    const unsigned min_pre = si.jb_min_pre >= ptime ? static_cast<unsigned>(si.jb_min_pre / ptime) : 1;
    const unsigned max_pre =
        si.jb_max_pre >= ptime ? static_cast<unsigned>(si.jb_max_pre / ptime) : std::max(1u, max * 4 / 5);
    const unsigned init = si.jb_init >= ptime ? static_cast<unsigned>(si.jb_init / ptime) : 0;

    pj_str_t name = pj_str(const_cast<char*>("bench"));
    pjmedia_jbuf* jb = nullptr;
    if (pjmedia_jbuf_create(pool, &name, kJbFrameSize, kFramePtime, max, &jb) != PJ_SUCCESS)
        return nullptr;
    pjmedia_jbuf_set_ptime2(jb, kFramePtime, 1);
    if (pjmedia_jbuf_set_adaptive(jb, init, min_pre, max_pre) != PJ_SUCCESS) {
        pjmedia_jbuf_destroy(jb);
        return nullptr;
    }
    pjmedia_jbuf_set_discard(jb, si.jb_discard_algo);
    return jb;
}

Stream Encode(pjmedia_codec_mgr* mgr, pj_pool_t* pool, bool red, unsigned packets) {
    const pjmedia_codec_info* info = nullptr;
    pjmedia_codec_param param = DefaultParam(mgr, &info);
    ProgramStreamInfo(info, &param, red);
    pjmedia_codec* tx = nullptr;
    pjmedia_codec_mgr_alloc_codec(mgr, info, &tx);
    pjmedia_codec_init(tx, pool);
    pjmedia_codec_open(tx, &param);

    Stream stream;
    stream.packets.resize(packets);
    std::vector<pj_int16_t> pcm(kPacketPtime * 8);
    std::vector<pj_uint8_t> out(200);
    double phase = 0;
    for (unsigned n = 0; n < packets; ++n) {
        // A tone that keeps changing, so that consecutive payloads differ.
        for (unsigned i = 0; i < pcm.size(); ++i) {
            phase += 2 * M_PI * (300 + 200 * std::sin((n * pcm.size() + i) * 0.0007)) / 8000;
            pcm[i] = static_cast<pj_int16_t>(6000 * std::sin(phase));
        }
        pjmedia_frame in{}, enc{};
        in.type = PJMEDIA_FRAME_TYPE_AUDIO;
        in.buf = pcm.data();
        in.size = pcm.size() * sizeof(pj_int16_t);
        enc.buf = out.data();
        pjmedia_codec_encode(tx, &in, static_cast<unsigned>(out.size()), &enc);
        stream.packets[n].assign(out.begin(), out.begin() + static_cast<long>(enc.size));
    }
    pjmedia_codec_close(tx);
    pjmedia_codec_mgr_dealloc_codec(mgr, tx);
    return stream;
}

std::vector<bool> LossPattern(const LossModel& m, unsigned packets, std::mt19937& rng) {
    std::uniform_real_distribution<double> coin(0, 1);
    std::vector<bool> lost(packets);
    bool bad = false;
    for (unsigned n = 0; n < packets; ++n) {
        if (!m.burst) {
            lost[n] = coin(rng) < m.p;
            continue;
        }
        lost[n] = bad;
        bad = bad ? coin(rng) >= m.r : coin(rng) < m.p;
    }
    return lost;
}

// Plays one call out; returns the frames played out within the counted
// window that the jitter buffer could not give (the decoder conceals them:
// lost, or the buffer ran dry and refills), and adds each played frame's
// send-to-play delay.
unsigned long PlayOut(pjmedia_codec_mgr* mgr, pj_caching_pool* cp, const Stream& stream, bool red,
                      const std::vector<bool>& lost, const std::vector<double>& delay_ms, double tick_phase,
                      double* delay_sum, unsigned long* played_count) {
    pj_pool_t* pool = pj_pool_create(&cp->factory, "run", 4000, 4000, nullptr);
    const pjmedia_codec_info* info = nullptr;
    pjmedia_codec_param param = DefaultParam(mgr, &info);
    const pjmedia_stream_info si = ProgramStreamInfo(info, &param, red);
    pjmedia_codec* rx = nullptr;
    pjmedia_codec_mgr_alloc_codec(mgr, info, &rx);
    pjmedia_codec_init(rx, pool);
    pjmedia_codec_open(rx, &param);
    pjmedia_jbuf* jb = CreateStreamJbuf(pool, si);
    if (!jb) {
        std::fprintf(stderr, "the stream's jitter-buffer settings are refused\n");
        std::exit(1);
    }

    const unsigned packets = static_cast<unsigned>(stream.packets.size());
    std::vector<std::pair<double, unsigned>> arrivals;
    arrivals.reserve(packets);
    for (unsigned n = 0; n < packets; ++n) {
        if (!lost[n])
            arrivals.emplace_back(n * double(kPacketPtime) + delay_ms[n], n);
    }
    std::stable_sort(arrivals.begin(), arrivals.end());

    const int first_frame = static_cast<int>(kTsBase / 80);
    const double window_start = kEdgePackets * double(kPacketPtime);
    const double window_end = (packets - kEdgePackets) * double(kPacketPtime);
    unsigned long concealed = 0;
    std::vector<pj_uint8_t> out(kJbFrameSize);
    std::size_t next = 0;
    const double end = packets * double(kPacketPtime) + 1000;
    for (unsigned k = 0; tick_phase + k * double(kPacketPtime) < end; ++k) {
        const double now = tick_phase + k * double(kPacketPtime);
        for (; next < arrivals.size() && arrivals[next].first <= now; ++next) {
            const unsigned n = arrivals[next].second;
            std::vector<pj_uint8_t> payload = stream.packets[n];
            pj_timestamp ts;
            ts.u64 = kTsBase + pj_uint64_t(n) * 160;
            pjmedia_frame frames[16];
            unsigned cnt = 16;
            if (pjmedia_codec_parse(rx, payload.data(), payload.size(), &ts, &cnt, frames) != PJ_SUCCESS)
                continue;
            for (unsigned i = 0; i < cnt; ++i)
                pjmedia_jbuf_put_frame3(jb, frames[i].buf, frames[i].size, frames[i].bit_info,
                                        static_cast<int>(frames[i].timestamp.u64 / 80), ts.u32.lo, nullptr);
        }
        for (unsigned j = 0; j < 2; ++j) {
            char type = 0;
            pj_size_t size = out.size();
            pj_uint32_t bits = 0, frame_ts = 0;
            int seq = -1;
            pjmedia_jbuf_get_frame3(jb, out.data(), &size, &type, &bits, &frame_ts, &seq);
            const bool counted = now >= window_start && now < window_end;
            if (type != PJMEDIA_JB_NORMAL_FRAME) {
                concealed += counted ? 1 : 0;
                continue;
            }
            if (!counted || seq < first_frame)
                continue;
            const std::size_t f = static_cast<std::size_t>(seq - first_frame);
            // Packet n, frames 2n and 2n + 1, leaves at n * 20 ms.
            const double sent = double(f / 2) * kPacketPtime;
            *delay_sum += now + j * double(kFramePtime) - sent;
            ++*played_count;
        }
    }

    pjmedia_jbuf_destroy(jb);
    pjmedia_codec_close(rx);
    pjmedia_codec_mgr_dealloc_codec(mgr, rx);
    pj_pool_release(pool);
    return concealed;
}

Counts RunCondition(pjmedia_codec_mgr* mgr, pj_caching_pool* cp, const Stream& plain, const Stream& red,
                    const LossModel& m, const Options& opt) {
    Counts c;
    for (unsigned seed : opt.seeds) {
        std::mt19937 rng(seed);
        const std::vector<bool> lost = LossPattern(m, opt.packets, rng);
        std::uniform_real_distribution<double> jitter(0, opt.jitter_ms);
        std::vector<double> delay(opt.packets);
        for (double& d : delay)
            d = jitter(rng);
        const double phase = std::uniform_real_distribution<double>(0, kPacketPtime)(rng);

        for (unsigned n = kEdgePackets; n < opt.packets - kEdgePackets; ++n) {
            ++c.window_packets;
            c.lost_packets += lost[n] ? 1 : 0;
            c.ideal_lost_packets += lost[n] && lost[n + 1] ? 1 : 0;
        }
        // Both codecs meet the same losses, delays and play-out clock.
        c.plain_missing +=
            PlayOut(mgr, cp, plain, false, lost, delay, phase, &c.plain_delay_sum, &c.plain_played);
        c.red_missing += PlayOut(mgr, cp, red, true, lost, delay, phase, &c.red_delay_sum, &c.red_played);
    }
    return c;
}

bool ParseList(const char* text, std::vector<double>* out) {
    out->clear();
    std::string s = text;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        const std::size_t comma = std::min(s.find(',', pos), s.size());
        char* end = nullptr;
        const std::string item = s.substr(pos, comma - pos);
        const double v = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !(v >= 0))
            return false;
        out->push_back(v);
        pos = comma + 1;
    }
    return true;
}

bool ParseArgs(int argc, char** argv, Options* opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        std::vector<double> v;
        if (!ParseList(argv[++i], &v))
            return false;
        if (a == "--packets" && v.size() == 1 && v[0] >= 4 * kEdgePackets && v[0] <= 1e8)
            opt->packets = static_cast<unsigned>(v[0]);
        else if (a == "--jitter" && v.size() == 1 && v[0] <= 1000)
            opt->jitter_ms = v[0];
        else if (a == "--seeds" && !v.empty()) {
            opt->seeds.clear();
            for (double s : v)
                opt->seeds.push_back(static_cast<unsigned>(s));
        } else if (a == "--loss" && v.size() == 1 && v[0] <= 1)
            opt->models.push_back({false, v[0], 0});
        else if (a == "--ge" && v.size() == 2 && v[0] <= 1 && v[1] > 0 && v[1] <= 1)
            opt->models.push_back({true, v[0], v[1]});
        else
            return false;
    }
    if (opt->models.empty()) {
        opt->models = {{false, 0.01, 0}, {false, 0.05, 0}, {false, 0.10, 0}, {true, 0.05 * 0.5 / 0.95, 0.5}};
    }
    return true;
}

std::string Describe(const LossModel& m) {
    char text[64];
    if (m.burst)
        std::snprintf(text, sizeof text, "GE %.4f/%.2f", m.p, m.r);
    else
        std::snprintf(text, sizeof text, "random %.0f %%", m.p * 100);
    return text;
}

void PrintSettings(const char* what, const pjmedia_stream_info& si) {
    std::printf("%s jitter buffer (ms, -1 = stack default): init %d, min prefetch %d, max prefetch %d, "
                "max %d, discard %d\n",
                what, si.jb_init, si.jb_min_pre, si.jb_max_pre, si.jb_max,
                static_cast<int>(si.jb_discard_algo));
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, &opt)) {
        std::fprintf(
            stderr,
            "usage: %s [--packets N] [--jitter MS] [--seeds S,S,..] [--loss P].. [--ge P_GB,P_BG]..\n",
            argv[0]);
        return 2;
    }
    pj_init();
    pj_log_set_level(1);
    pj_caching_pool cp;
    pj_caching_pool_init(&cp, nullptr, 0);
    pjmedia_endpt* endpt = nullptr;
    pjmedia_endpt_create2(&cp.factory, nullptr, 0, &endpt);
    RedCodecRegister(endpt);
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    pj_pool_t* pool = pj_pool_create(&cp.factory, "bench", 4000, 4000, nullptr);

    const pjmedia_codec_info* info = nullptr;
    pjmedia_codec_param param = DefaultParam(mgr, &info);
    PrintSettings("plain G.729", ProgramStreamInfo(info, &param, false));
    PrintSettings("red        ", ProgramStreamInfo(info, &param, true));

    const Stream plain = Encode(mgr, pool, false, opt.packets);
    const Stream red = Encode(mgr, pool, true, opt.packets);

    std::printf("%u packets of 20 ms per run, network jitter uniform 0-%.0f ms, %zu seed(s)\n", opt.packets,
                opt.jitter_ms, opt.seeds.size());
    std::printf("residual frame loss; delay = mean send-to-play-out of the frames played\n");
    std::printf("%-18s %-8s %-9s %-9s %-9s %-9s %-11s %-11s %s\n", "condition", "loss", "plain", "red",
                "ideal", "red/ideal", "delay plain", "delay red", "added");
    for (const LossModel& m : opt.models) {
        const Counts c = RunCondition(mgr, &cp, plain, red, m, opt);
        const double frames = 2.0 * c.window_packets;
        const double ideal = double(c.ideal_lost_packets) / c.window_packets;
        const double red_loss = c.red_missing / frames;
        const double plain_delay = c.plain_played ? c.plain_delay_sum / c.plain_played : 0;
        const double red_delay = c.red_played ? c.red_delay_sum / c.red_played : 0;
        char ratio[16] = "-";
        if (ideal > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", red_loss / ideal);
        std::printf("%-18s %-8.4f %-9.5f %-9.5f %-9.5f %-9s %-11.1f %-11.1f %+.1f ms\n", Describe(m).c_str(),
                    double(c.lost_packets) / c.window_packets, c.plain_missing / frames, red_loss, ideal,
                    ratio, plain_delay, red_delay, red_delay - plain_delay);
        std::fflush(stdout);
    }

    pj_pool_release(pool);
    RedCodecUnregister(endpt);
    pjmedia_endpt_destroy(endpt);
    pj_caching_pool_destroy(&cp);
    pj_shutdown();
    return 0;
}
