// The audio a call receives while SIPp floods the program's SIP port with
// INVITEs at fixed rates. The call is the one of the end-to-end redundancy
// tests: the program's telephony core in this process calls a pjsua peer
// through the cipher relay, "red" on, 5 % of the peer's packets dropped at
// random, the program's own jitter buffer. It is measured calm and during
// each flood: callers refused as busy (two ringing callers hold the lines the
// call leaves) and callers that ring and cancel at once.
//
// Per row: the RTP packets the call's receiver counted against those the
// relay let through to it (a row whose call heard nothing is marked failed,
// so that no comparison rests on a silent call); audio concealed by the
// call's receiver while counted (its jitter
// buffer's lost frames, 10 ms each, and empty gets, 20 ms each) and its share
// of the counted time; frames the jitter buffer discarded (each packet's
// block repeats two frames it already has, so a calm call shows about two a
// packet; beyond that, a full buffer dropped its oldest); the jitter
// buffer's delay (average and largest over the call); the most the call's
// RTP socket held unread, sampled every 5 ms from /proc/net/udp, in bytes of
// kernel memory and in packets of 20 ms; the answers a second the callers
// got and their 99th percentile time from INVITE to 180 or 486. Then the
// resident memory before the first flood, its peak, and a minute after the
// last flood.
//
// Usage: qzv_flood_audio_bench [seconds per call, default 10] [rates, default 100,200,500]
#include "invite_flood.h"
#include "program_red_call.h"
#include "resident_memory.h"
#include "settings_store.h"
#include "stack.h"
#include "telephony_host.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "udp_receive_queue.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// RTP header, redundancy headers and two G.729 blocks of 20 bytes.
constexpr std::size_t kRedPacketBytes = 12 + 5 + 40;

struct Row {
    std::string flood;
    int rate = 0;
    bool ok = false;
    unsigned received = 0, passed = 0;
    unsigned lost = 0, empty = 0, discard = 0;
    unsigned avgDelayMs = 0, maxDelayMs = 0;
    long queueBytes = 0;
    double answersPerSecond = 0, p99Ms = 0;
};

std::uint16_t RtpPortOf(pjsua_call_id call) {
    pjmedia_transport_info info;
    pjmedia_transport_info_init(&info);
    if (pjsua_call_get_med_transport_info(call, 0, &info) != PJ_SUCCESS)
        return 0;
    return static_cast<std::uint16_t>(pj_sockaddr_get_port(&info.sock_info.rtp_addr_name));
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

Row Measure(ProgramRedCall& calls, int seconds, std::uint16_t sipPort, std::optional<InviteFlood::Kind> kind,
            int rate) {
    Row row;
    row.flood = !kind ? "calm" : *kind == InviteFlood::Kind::kRefusedBusy ? "busy 486" : "INVITE+CANCEL";
    row.rate = rate;
    InviteFlood flood;
    bool flooding = !kind;
    pjsua_stream_stat first{}, last{};
    std::unique_ptr<UdpReceiveQueueSampler> queue;
    ProgramRedCall::Hooks hooks;
    hooks.audioStarted = [&](pjsua_call_id) {
        if (kind) {
            InviteFlood::Options options{*kind, sipPort, rate, seconds + 2, true};
            flooding = flood.start(options);
        }
    };
    hooks.countingStarted = [&](pjsua_call_id call) {
        pjsua_call_get_stream_stat(call, 0, &first);
        queue = std::make_unique<UdpReceiveQueueSampler>(RtpPortOf(call));
    };
    hooks.countingEnded = [&](pjsua_call_id call) {
        row.queueBytes = queue ? queue->stop() : -1;
        pjsua_call_get_stream_stat(call, 0, &last);
    };
    const CallResult call = calls.Call(true, LossCaseNamed("FivePercentRandom").rule(), seconds, hooks);
    row.ok = call.ok && flooding && ReceivedWhatThePeerSent(call);
    if (!call.ok)
        std::fprintf(stderr, "%s %d: the call failed: %s\n", row.flood.c_str(), rate, call.log.c_str());
    row.received = call.packets;
    row.passed = call.passed;
    row.lost = last.jbuf.lost - first.jbuf.lost;
    row.empty = last.jbuf.empty - first.jbuf.empty;
    row.discard = last.jbuf.discard - first.jbuf.discard;
    row.avgDelayMs = last.jbuf.avg_delay;
    row.maxDelayMs = last.jbuf.max_delay;
    if (kind) {
        row.ok = flood.finish() && row.ok;
        std::vector<double> after;
        double firstMs = 1e300, lastMs = 0;
        for (const InviteFlood::Answer& a : flood.answers()) {
            after.push_back(a.afterMs);
            firstMs = std::min(firstMs, a.atMs);
            lastMs = std::max(lastMs, a.atMs);
        }
        row.answersPerSecond =
            lastMs > firstMs ? 1000.0 * static_cast<double>(after.size()) / (lastMs - firstMs) : 0;
        row.p99Ms = Percentile(after, 0.99);
    }
    return row;
}

void PrintRow(const Row& r, int seconds, long bytesPerPacket) {
    const unsigned concealedMs = 10 * r.lost + 20 * r.empty;
    char rate[16] = "-", answers[16] = "-", p99[16] = "-";
    if (r.rate > 0) {
        std::snprintf(rate, sizeof rate, "%d", r.rate);
        std::snprintf(answers, sizeof answers, "%.0f", r.answersPerSecond);
        std::snprintf(p99, sizeof p99, "%.0f", r.p99Ms);
    }
    std::printf("%-13s %5s %6s %6s %5u/%-5u %6u %5.1f %% %5u %5u %4u/%-4u %7ld %4ld%s\n", r.flood.c_str(),
                rate, answers, p99, r.received, r.passed, concealedMs,
                100.0 * concealedMs / (seconds * 1000.0), r.lost + r.empty, r.discard, r.avgDelayMs,
                r.maxDelayMs, r.queueBytes, bytesPerPacket > 0 ? r.queueBytes / bytesPerPacket : -1,
                r.ok ? "" : "  (failed)");
    std::fflush(stdout);
}

std::vector<int> ParseRates(const char* text) {
    std::vector<int> rates;
    for (const QString& part : QString::fromLatin1(text).split(',', Qt::SkipEmptyParts))
        if (const int rate = part.toInt(); rate > 0)
            rates.push_back(rate);
    return rates;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const std::vector<int> rates = ParseRates(argc > 2 ? argv[2] : "100,200,500");

    TempDataHome home;
    TelephonyHost host;
    PrepareProgramStart();
    UseNullSoundDevice(true);
    const std::uint16_t sipPort = PickFreeUdpPort();
    ProgramRedCall calls([sipPort] {
        StoreSetting("local_sip_port", std::to_string(sipPort));
        StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
        StoreSetting("log_level", "0"); // the program's own: no log
        LoadSettings();
        InitTelephony();
    });
    if (!calls.Prepare()) {
        std::fprintf(stderr, "could not start the cipher relay\n");
        return 1;
    }
    const long bytesPerPacket = UdpQueuedBytesPerDatagram(kRedPacketBytes);

    bool ok = true;
    const Row calm = Measure(calls, seconds, sipPort, std::nullopt, 0);
    // After the stack's start, which writes to the console.
    std::printf(
        "calls of %d s, red, 5 %% of the peer's packets dropped; RTP queue packets at %ld bytes each\n",
        seconds, bytesPerPacket);
    std::printf("%-13s %5s %6s %6s %11s %6s %7s %5s %5s %9s %7s %4s\n", "flood", "rate", "ans/s", "p99ms",
                "rx/sent", "concMs", "share", "conc", "disc", "jb avg/max", "rtpQ B", "pkts");
    PrintRow(calm, seconds, bytesPerPacket);
    ok = ok && calm.ok;
    const long rssBefore = ResidentKilobytes();
    for (const InviteFlood::Kind kind :
         {InviteFlood::Kind::kRefusedBusy, InviteFlood::Kind::kInviteAndCancel}) {
        for (const int rate : rates) {
            const Row row = Measure(calls, seconds, sipPort, kind, rate);
            PrintRow(row, seconds, bytesPerPacket);
            ok = ok && row.ok;
        }
    }
    const long rssPeak = PeakResidentKilobytes();
    PumpEventsFor(60s);
    std::printf("RSS before the first flood %ld kB, peak %ld kB, a minute after the last %ld kB\n", rssBefore,
                rssPeak, ResidentKilobytes());
    ShutdownTelephony();
    return ok ? 0 : 1;
}
