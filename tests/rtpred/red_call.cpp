#include "red_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

using namespace std::chrono_literals;

bool ParseStats(const std::string& stats, CallResult* result) {
    unsigned lost = 0, discard = 0, empty = 0, rtcp_loss = 0;
    if (std::sscanf(stats.c_str(), "lost=%u discard=%u empty=%u frames=%u rtcp_loss=%u", &lost, &discard,
                    &empty, &result->packets, &rtcp_loss) != 5)
        return false;
    result->lost = lost + empty;
    return true;
}

RelayWindow::RelayWindow(const RtpRelay& relay)
    : relay_(relay), passed_(relay.passed()), dropped_(relay.dropped()),
      dropped_after_drop_(relay.dropped_after_drop()) {}

void RelayWindow::Count(CallResult* result) const {
    result->passed = relay_.passed() - passed_;
    result->dropped = relay_.dropped() - dropped_;
    result->dropped_after_drop = relay_.dropped_after_drop() - dropped_after_drop_;
}

bool ReceivedWhatThePeerSent(const CallResult& result) {
    // The relay's counts are taken after the receiver's: packets it had just
    // sent on may still wait in the receiver's socket, the more so when a
    // loaded machine holds the receiving thread back. Ten packets are 200 ms.
    constexpr unsigned kInFlight = 10;
    return result.passed > 0 && result.packets + kInFlight >= result.passed;
}

void ExpectReceivedAudio(const std::string& call, const CallResult& result) {
    EXPECT_TRUE(ReceivedWhatThePeerSent(result)) << call << " call received " << result.packets << " of the "
                                                 << result.passed << " packets the relay let through";
    // A dropped packet costs at most its two 10 ms frames (plain G.729's
    // jitter buffer counts one lost 20 ms frame). A packet that comes too late
    // on a loaded machine costs as much; a tenth of the packets is allowed for
    // those. A receiver that hears nothing conceals a frame every 20 ms, as
    // many as the packets passed and dropped together.
    EXPECT_LE(result.lost, 2 * result.dropped + result.passed / 10)
        << call << " call concealed " << result.lost << " frames; the relay dropped " << result.dropped
        << " and let " << result.passed << " through";
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rtpred-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::filesystem::remove_all(path_);
}

LoopbackCapture::LoopbackCapture(const std::filesystem::path& dir, std::uint16_t port)
    : file_((dir / "red.pcapng").string()), port_(port) {
    dumpcap_ = std::make_unique<ChildProcess>(std::vector<std::string>{"dumpcap", "-q", "-i", "lo", "-f",
                                                                       "udp dst port " + std::to_string(port),
                                                                       "-w", file_},
                                              true);
    dumpcap_->WaitForLine("File:", 15s);
}

std::string LoopbackCapture::Stop() {
    dumpcap_->Signal(SIGINT);
    dumpcap_->Wait(15s);
    return dumpcap_->Output();
}

void ExpectRedLayoutInEveryPacket(const LoopbackCapture& capture, unsigned min_packets) {
    ChildProcess tshark({"tshark", "-r", capture.file(), "-d",
                         "udp.port==" + std::to_string(capture.port()) + ",rtp", "-o",
                         "rtp_rfc2198.rtp.pt:104", "-T", "fields", "-e", "rtp.seq", "-e", "rtp.p_type", "-e",
                         "rtp.timestamp-offset", "-e", "rtp.block-length", "-e", "rtp.payload"});
    ASSERT_EQ(tshark.Wait(60s), 0) << tshark.Output();
    const std::vector<std::string> rows = Split(tshark.Output(), '\n');
    ASSERT_GE(rows.size(), min_packets);

    long last_seq = -1;
    std::string last_primary;
    unsigned checked = 0;
    unsigned differing = 0;
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        const std::vector<std::string> f = Split(row, '\t');
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[1], "104,18,18") << "packet type 104, block and primary type 18";
        EXPECT_EQ(f[2], "160");
        EXPECT_EQ(f[3], "20");
        // rtp.payload: the whole payload, then the block, then the primary.
        const std::vector<std::string> payloads = Split(f[4], ',');
        ASSERT_EQ(payloads.size(), 3u);
        EXPECT_EQ(payloads[0].size(), 90u) << "45 bytes: 5 header bytes, 20 of block, 20 of primary";
        EXPECT_EQ(payloads[1].size(), 40u);
        EXPECT_EQ(payloads[2].size(), 40u);
        const long seq = std::stol(f[0]);
        if (last_seq < 0) {
            EXPECT_EQ(payloads[1], std::string(40, '0')) << "the stream's first block is zero";
        } else if (seq == ((last_seq + 1) & 0xFFFF)) {
            EXPECT_EQ(payloads[1], last_primary);
            ++checked;
        }
        if (payloads[1] != payloads[2])
            ++differing;
        last_seq = seq;
        last_primary = payloads[2];
    }
    EXPECT_GE(checked, rows.size() - 2);
    // A sender that repeated its current payload as the block would pass the
    // check above on unchanging audio.
    EXPECT_GE(differing, rows.size() / 2) << "the audio must change from packet to packet";
}

namespace {

RtpRelay::DropRule EveryNth(unsigned n, unsigned run) {
    return [n, run](unsigned i) { return i >= 10 && i % n < run; };
}

} // namespace

const std::vector<LossCase>& LossCases() {
    static const std::vector<LossCase> cases = {
        // Isolated losses: each is rebuilt from the next packet's block.
        LossCase{"EveryTenthPacket", [] { return EveryNth(10, 1); }, 0.1},
        LossCase{"FivePercentRandom",
                 [] {
                     auto rng = std::make_shared<std::mt19937>(20260601);
                     return RtpRelay::DropRule([rng](unsigned) {
                         return std::uniform_real_distribution<double>(0, 1)(*rng) < 0.05;
                     });
                 },
                 0.25},
    };
    return cases;
}

const LossCase& LossCaseNamed(const std::string& name) {
    const auto& cases = LossCases();
    return *std::find_if(cases.begin(), cases.end(), [&](const LossCase& c) { return c.name == name; });
}

std::string LossCaseName(const LossCase& c) {
    return c.name;
}

void ExpectRedConcealsFewerFrames(const LossCase& c, const CallResult& plain, const CallResult& red) {
    ::testing::Test::RecordProperty("plain_lost", std::to_string(plain.lost));
    ::testing::Test::RecordProperty("red_lost", std::to_string(red.lost));
    std::printf("%s: dropped %u/%u packets; received of those let through: plain %u/%u, red %u/%u; "
                "frames lost after repair: plain %u, red %u (one block at best: %u)\n",
                c.name, red.dropped, red.passed + red.dropped, plain.packets, plain.passed, red.packets,
                red.passed, plain.lost, red.lost, 2 * red.dropped_after_drop);
    ExpectReceivedAudio("plain G.729", plain);
    ExpectReceivedAudio("red", red);

    ASSERT_GE(plain.dropped, 5u);
    // Plain G.729 misses the frames of every dropped packet: two lost frames,
    // or, when the buffer has run dry, one empty get for the 20 ms.
    EXPECT_GE(plain.lost, plain.dropped / 2);
    // Beyond the frames of packets dropped together with their successor,
    // which no single block brings back, red conceals a small share of what
    // plain G.729 does.
    EXPECT_LE(red.lost, 2 * red.dropped_after_drop + plain.lost * c.max_red_share)
        << "plain lost " << plain.lost;
}
