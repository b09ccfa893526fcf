// Calls between two pjsua endpoints with the "red" codec, over loopback: the
// wire format read by tshark's RFC 2198 dissector, and frame loss behind a
// relay that drops packets.
#include "child_process.h"
#include "rtp_relay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct CallResult {
    bool ok = false;
    unsigned lost = 0;    // frames the receiving jitter buffer had to conceal
    unsigned packets = 0; // RTP packets the receiver counted
    unsigned dropped = 0;
    std::string log;
};

// Caller -> relay -> answerer; the answerer's statistics describe the
// caller's stream after the relay's losses.
CallResult RunCall(bool red, RtpRelay::DropRule drop, int seconds,
                   const std::function<void(std::uint16_t)>& before_call = {}) {
    CallResult result;
    RtpRelay relay(std::move(drop));
    const std::string front = std::to_string(relay.front_port());
    const std::string back = std::to_string(relay.back_port());
    const std::string secs = std::to_string(seconds);
    const std::string r = red ? "1" : "0";
    ChildProcess answerer(
        {QZV_RED_TEST_PEER, "--answer", "--red", r, "--seconds", secs, "--advertise-rtp", front});
    const std::string sip = answerer.WaitForLine("SIP ", 15s);
    if (sip.empty()) {
        result.log = "answerer did not start:\n" + answerer.Output();
        return result;
    }
    if (before_call)
        before_call(relay.front_port());
    ChildProcess caller({QZV_RED_TEST_PEER, "--call", "sip:test@127.0.0.1:" + sip, "--red", r, "--seconds",
                         secs, "--advertise-rtp", back});
    const std::string caller_rtp = caller.WaitForLine("RTP ", 15s);
    if (!caller_rtp.empty())
        relay.SetCallerPort(static_cast<std::uint16_t>(std::stoi(caller_rtp)));
    const std::string answerer_rtp = answerer.WaitForLine("RTP ", 15s);
    if (!answerer_rtp.empty())
        relay.SetAnswererPort(static_cast<std::uint16_t>(std::stoi(answerer_rtp)));
    const std::string stats = answerer.WaitForLine("STATS ", std::chrono::seconds(seconds + 20));
    unsigned discard = 0, empty = 0, rtcp_loss = 0;
    result.ok = std::sscanf(stats.c_str(), "lost=%u discard=%u empty=%u frames=%u rtcp_loss=%u", &result.lost,
                            &discard, &empty, &result.packets, &rtcp_loss) == 5;
    result.dropped = relay.dropped();
    const int a_rc = answerer.Wait(15s);
    const int b_rc = caller.Wait(15s);
    result.ok = result.ok && a_rc == 0 && b_rc == 0;
    result.log = "answerer rc " + std::to_string(a_rc) + ":\n" + answerer.Output() + "caller rc " +
                 std::to_string(b_rc) + ":\n" + caller.Output();
    return result;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rtpred-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(RedCall, TsharkReadsPreviousPayloadAsBlockInEveryPacket) {
    TempDir dir;
    const std::string pcap = (dir.path() / "red.pcapng").string();
    std::unique_ptr<ChildProcess> capture;
    std::string port;
    const CallResult call = RunCall(true, nullptr, 2, [&](std::uint16_t front) {
        port = std::to_string(front);
        capture = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dumpcap", "-q", "-i", "lo", "-f", "udp dst port " + port, "-w", pcap},
            true);
        capture->WaitForLine("File:", 15s);
    });
    ASSERT_TRUE(capture);
    capture->Signal(SIGINT);
    capture->Wait(15s);
    ASSERT_TRUE(call.ok) << call.log;

    ChildProcess tshark({"tshark", "-r", pcap, "-d", "udp.port==" + port + ",rtp", "-o",
                         "rtp_rfc2198.rtp.pt:104", "-T", "fields", "-e", "rtp.seq", "-e", "rtp.p_type", "-e",
                         "rtp.timestamp-offset", "-e", "rtp.block-length", "-e", "rtp.payload"});
    ASSERT_EQ(tshark.Wait(60s), 0) << tshark.Output();
    const std::vector<std::string> rows = Split(tshark.Output(), '\n');
    ASSERT_GE(rows.size(), 50u) << "two seconds of 20 ms packets\n" << capture->Output();

    long last_seq = -1;
    std::string last_primary;
    unsigned checked = 0;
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
        last_seq = seq;
        last_primary = payloads[2];
    }
    EXPECT_GE(checked, rows.size() - 2);
}

struct LossCase {
    const char* name;
    std::function<RtpRelay::DropRule()> rule;
    // Upper bound of red's concealed frames as a share of plain G.729's.
    double max_red_share;
};

class RedLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(RedLoss, RedundancyConcealsFewerFramesThanPlainG729) {
    const LossCase& c = GetParam();
    CallResult plain, red;
    std::thread plain_call([&] { plain = RunCall(false, c.rule(), 6); });
    red = RunCall(true, c.rule(), 6);
    plain_call.join();
    ASSERT_TRUE(plain.ok) << plain.log;
    ASSERT_TRUE(red.ok) << red.log;
    RecordProperty("plain_lost", std::to_string(plain.lost));
    RecordProperty("red_lost", std::to_string(red.lost));
    std::printf("%s: dropped %u/%u packets; frames lost: plain %u, red %u\n", c.name, plain.dropped,
                plain.packets + plain.dropped, plain.lost, red.lost);

    ASSERT_GE(plain.dropped, 5u);
    // Plain G.729 misses the frames of every dropped packet (the jitter buffer
    // counts some of them as empty instead of lost when it runs dry).
    EXPECT_GE(plain.lost, plain.dropped / 2);
    EXPECT_LE(red.lost, plain.lost * c.max_red_share) << "plain lost " << plain.lost;
}

RtpRelay::DropRule EveryNth(unsigned n, unsigned run) {
    return [n, run](unsigned i) { return i >= 10 && i % n < run; };
}

INSTANTIATE_TEST_SUITE_P(Patterns, RedLoss,
                         ::testing::Values(
                             // Isolated losses: each is rebuilt from the next packet's block.
                             LossCase{"EveryTenthPacket", [] { return EveryNth(10, 1); }, 0.1},
                             LossCase{"FivePercentRandom",
                                      [] {
                                          auto rng = std::make_shared<std::mt19937>(20260601);
                                          return RtpRelay::DropRule([rng](unsigned) {
                                              return std::uniform_real_distribution<double>(0, 1)(*rng) <
                                                     0.05;
                                          });
                                      },
                                      0.25}),
                         [](const ::testing::TestParamInfo<LossCase>& tp) {
                             return std::string(tp.param.name);
                         });

} // namespace
