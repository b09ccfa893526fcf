// Calls between two pjsua endpoints with the "red" codec, over loopback: the
// wire format read by tshark's RFC 2198 dissector, and frame loss behind a
// relay that drops packets.
#include "red_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Caller -> relay -> answerer; the answerer's statistics describe the
// caller's stream after the relay's losses, and the relay's counts are taken
// as the answerer tells its count's start and end.
CallResult RunCall(bool red, RtpRelay::DropRule drop, int seconds,
                   const std::function<void(std::uint16_t)>& before_call = {}) {
    // The relay is built first so its ports can be advertised: the answerer names the front port
    // as its RTP address and the caller names the back port, which puts the relay between the two
    // peers.
    CallResult result;
    RtpRelay relay(std::move(drop));
    const std::string front = std::to_string(relay.front_port());
    const std::string back = std::to_string(relay.back_port());
    const std::string secs = std::to_string(seconds);
    const std::string r = red ? "1" : "0";
    ChildProcess answerer(
        {QZV_RED_TEST_PEER, "--answer", "--red", r, "--seconds", secs, "--advertise-rtp", front});
    const std::string sip = answerer.WaitForLine("SIP ", 15s);
    // An empty line means the answerer printed no SIP port within 15 s; no caller is started and
    // ok stays false.
    if (sip.empty()) {
        result.log = "answerer did not start:\n" + answerer.Output();
        return result;
    }
    // Runs before the caller starts, so a capture on the front port is already running when the
    // caller's first packets arrive there.
    if (before_call)
        before_call(relay.front_port());
    ChildProcess caller({QZV_RED_TEST_PEER, "--call", "sip:test@127.0.0.1:" + sip, "--red", r, "--seconds",
                         secs, "--advertise-rtp", back});
    const std::string caller_rtp = caller.WaitForLine("RTP ", 15s);
    // The relay learns each peer's real RTP port from its "RTP " line; when no line came, the
    // matching Set call is skipped.
    if (!caller_rtp.empty())
        relay.SetCallerPort(static_cast<std::uint16_t>(std::stoi(caller_rtp)));
    const std::string answerer_rtp = answerer.WaitForLine("RTP ", 15s);
    if (!answerer_rtp.empty())
        relay.SetAnswererPort(static_cast<std::uint16_t>(std::stoi(answerer_rtp)));
    const bool counting = !answerer.WaitForLine("COUNTING ", 20s).empty();
    // The window opens after COUNTING and is counted after STATS, so the relay's counts cover the
    // same span as the answerer's statistics.
    const RelayWindow window(relay);
    // The wait allows the whole call plus 20 s.
    const std::string stats = answerer.WaitForLine("STATS ", std::chrono::seconds(seconds + 20));
    window.Count(&result);
    result.ok = counting && ParseStats(stats, &result);
    const int a_rc = answerer.Wait(15s);
    const int b_rc = caller.Wait(15s);
    // Both exit codes are waited for even after a failure, so the log holds each peer's output.
    result.ok = result.ok && a_rc == 0 && b_rc == 0;
    result.log = "answerer rc " + std::to_string(a_rc) + ":\n" + answerer.Output() + "caller rc " +
                 std::to_string(b_rc) + ":\n" + caller.Output();
    return result;
}

TEST(RedCall, TsharkReadsPreviousPayloadAsBlockInEveryPacket) {
    TempDir dir;
    std::unique_ptr<LoopbackCapture> capture;
    // The capture is created inside the callback because only then is the relay's front port
    // known; that is the port the caller sends to.
    const CallResult call = RunCall(true, nullptr, 2, [&](std::uint16_t front) {
        capture = std::make_unique<LoopbackCapture>(dir.path(), front);
    });
    ASSERT_TRUE(capture);
    const std::string dumpcap = capture->Stop();
    ASSERT_TRUE(call.ok) << call.log;
    ExpectReceivedAudio("red", call);
    SCOPED_TRACE(dumpcap);
    ExpectRedLayoutInEveryPacket(*capture, 50); // two seconds of 20 ms packets
}

class RedLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(RedLoss, RedundancyConcealsFewerFramesThanPlainG729) {
    const LossCase& c = GetParam();
    CallResult plain, red;
    // The two calls run at once, each with its own relay and its own rule from c.rule(), so plain
    // G.729 and red meet the same pattern.
    std::thread plain_call([&] { plain = RunCall(false, c.rule(), 6); });
    red = RunCall(true, c.rule(), 6);
    plain_call.join();
    ASSERT_TRUE(plain.ok) << plain.log;
    ASSERT_TRUE(red.ok) << red.log;
    ExpectRedConcealsFewerFrames(c, plain, red);
}

// Each instance is named by LossCaseName, so a failing pattern shows in the test name.
INSTANTIATE_TEST_SUITE_P(Patterns, RedLoss, ::testing::ValuesIn(LossCases()),
                         [](const ::testing::TestParamInfo<LossCase>& tp) { return LossCaseName(tp.param); });

} // namespace
