// Redundant G.729 between the program's telephony core and a pjsua peer, over
// loopback. The core runs as the program starts it, with "red" on; its SIP
// passes the cipher relay to the peer, which registers the program's account
// and answers its calls. The RTP of both passes the RTP relay, which may drop
// the peer's packets on the way to the core: the core receives with its own
// settings, jitter buffer included.
//
// QZV_RED_LOSS_SECONDS sets the length of the loss calls (6 s by default),
// for a longer measurement run by hand. Each loss call prints the receive
// lines of the call dump the stack writes to the core's log.
#include "program_red_call_test.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Each call's dump goes to the log.
class RedProgramCall : public ProgramRedCallTest {
protected:
    RedProgramCall() : ProgramRedCallTest(4) {}

    CallResult Call(bool peerRed, RtpRelay::DropRule drop, int seconds,
                    const ProgramRedCall::Hooks& hooks = {}) {
        return calls_.Call(peerRed, std::move(drop), seconds, hooks);
    }

    std::string LastCallDumpRx() const {
        return ProgramRedCall::LastCallDumpRx(home_.appDataDir() + "/qmx_log.dat");
    }
};

TEST_F(RedProgramCall, TsharkReadsPreviousPayloadAsBlockInEveryPacketOfTheCore) {
    TempDir dir;
    std::unique_ptr<LoopbackCapture> capture;
    ProgramRedCall::Hooks hooks;
    hooks.beforeCall = [&](std::uint16_t front) {
        capture = std::make_unique<LoopbackCapture>(dir.path(), front);
    };
    const CallResult call = Call(true, nullptr, 2, hooks);
    ASSERT_TRUE(capture);
    const std::string dumpcap = capture->Stop();
    ASSERT_TRUE(call.ok) << call.log;
    ExpectReceivedAudio("red", call);
    SCOPED_TRACE(dumpcap);
    ExpectRedLayoutInEveryPacket(*capture, 50); // two seconds of 20 ms packets
}

class RedProgramLoss : public RedProgramCall, public ::testing::WithParamInterface<LossCase> {};

int LossSeconds() {
    const char* text = std::getenv("QZV_RED_LOSS_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 6;
}

TEST_P(RedProgramLoss, RedundancyConcealsFewerFramesThanPlainG729) {
    const LossCase& c = GetParam();
    // The same core offers "red" first both times; a peer without it answers
    // plain G.729. Both calls meet the same drops on the way to the core.
    const int seconds = LossSeconds();
    const CallResult plain = Call(false, c.rule(), seconds);
    ASSERT_TRUE(plain.ok) << plain.log;
    std::printf("plain G.729, the core's call dump:\n%s", LastCallDumpRx().c_str());
    const CallResult red = Call(true, c.rule(), seconds);
    ASSERT_TRUE(red.ok) << red.log;
    std::printf("red, the core's call dump:\n%s", LastCallDumpRx().c_str());
    ExpectRedConcealsFewerFrames(c, plain, red);
}

INSTANTIATE_TEST_SUITE_P(Patterns, RedProgramLoss, ::testing::ValuesIn(LossCases()),
                         [](const ::testing::TestParamInfo<LossCase>& tp) { return LossCaseName(tp.param); });

} // namespace
