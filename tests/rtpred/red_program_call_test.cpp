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
#include "telephony_start.h"

#include "call_window.h"
#include "cipher_relay_process.h"
#include "lines.h"
#include "red_call.h"
#include "tone_port.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace std::chrono_literals;

namespace {

class RedProgramCall : public TelephonyStart {
protected:
    void SetUp() override {
        TelephonyStart::SetUp();
        for (auto& id : g_callIds)
            id = -1;
        // Every peer of the test listens on this port, where the relay sends.
        peerSipPort_ = PickFreeUdpPort();
        ASSERT_TRUE(cipher_.start({"127.0.0.1:" + std::to_string(peerSipPort_), false}));
        StoreAccountRow(cipher_.address(), "801", "pw", "300", true, true);
        StoreSetting("rtp_red", "1");
    }

    // The first line from the child starting with `prefix`, the Qt loop
    // running meanwhile (the core posts its effects to it).
    static std::string LineFrom(ChildProcess& child, const std::string& prefix,
                                std::chrono::seconds timeout) {
        std::string line;
        WaitFor(
            [&] {
                line = child.WaitForLine(prefix, 0ms);
                return !line.empty();
            },
            timeout);
        return line;
    }

    // One call from the core to a peer answering with or without "red". The
    // core's own stream statistics describe what it received after the
    // relay's losses, from one second into the call until the peer has sent
    // for `seconds`; the core hangs up then.
    CallResult Call(bool peerRed, RtpRelay::DropRule drop, int seconds,
                    const std::function<void(std::uint16_t)>& beforeCall = {}) {
        CallResult result;
        RtpRelay relay(std::move(drop), RtpRelay::Lossy::kFromAnswerer);
        ChildProcess peer({QZV_RED_TEST_PEER, "--answer", "--red", peerRed ? "1" : "0", "--seconds",
                           std::to_string(seconds), "--advertise-rtp", std::to_string(relay.front_port()),
                           "--send-rtp-to", std::to_string(relay.back_port()), "--sip-port",
                           std::to_string(peerSipPort_), "--registrar", "--contact",
                           "sip:peer@" + cipher_.address(), "--await-bye"});
        auto fail = [&](const std::string& what) {
            result.log = what + "\npeer:\n" + peer.Output();
            return result;
        };
        if (peer.WaitForLine("SIP ", 15s).empty())
            return fail("the peer did not start");
        if (!TelephonyRunning()) {
            Start(PickFreeUdpPort());
            if (!WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s))
                return fail("the account did not register");
        }
        if (beforeCall)
            beforeCall(relay.front_port());

        window_["edit_dialnum"].text = QStringLiteral("1001");
        DialOrAnswer();
        const std::string peerRtp = LineFrom(peer, "RTP ", 15s);
        if (peerRtp.empty())
            return fail("no call reached the peer");
        relay.SetAnswererPort(static_cast<std::uint16_t>(std::stoi(peerRtp)));
        // A changing tone into the call, so that consecutive payloads differ.
        pjsua_conf_port_id callSlot = PJSUA_INVALID_ID;
        if (!WaitFor(
                [&] {
                    callSlot = g_callIds[0] == -1 ? PJSUA_INVALID_ID : pjsua_call_get_conf_port(g_callIds[0]);
                    return callSlot != PJSUA_INVALID_ID;
                },
                15s))
            return fail("the call's audio did not start");
        pjsua_conf_connect(ToneSlot(), callSlot);

        const pjsua_call_id call = g_callIds[0];
        PumpEventsFor(1s);
        pjsua_stream_stat first, last;
        const bool counted = pjsua_call_get_stream_stat(call, 0, &first) == PJ_SUCCESS;
        const unsigned dropped = relay.dropped();
        const unsigned droppedAfterDrop = relay.dropped_after_drop();
        const bool peerDone = !LineFrom(peer, "STATS ", std::chrono::seconds(seconds + 20)).empty();
        result.ok = counted && peerDone && pjsua_call_get_stream_stat(call, 0, &last) == PJ_SUCCESS;
        if (result.ok) {
            result.lost = last.jbuf.lost + last.jbuf.empty - first.jbuf.lost - first.jbuf.empty;
            result.packets = last.rtcp.rx.pkt - first.rtcp.rx.pkt;
            result.dropped = relay.dropped() - dropped;
            result.dropped_after_drop = relay.dropped_after_drop() - droppedAfterDrop;
        }
        HangUpCurrentLine();
        // The BYE and its answer run on the stacks' own threads.
        const int rc = peer.Wait(15s);
        PumpEventsFor(300ms);
        result.ok = result.ok && rc == 0;
        result.log = "peer rc " + std::to_string(rc) + ":\n" + peer.Output();
        return result;
    }

    // The audio receive lines of the last call dump the stack wrote to the log.
    std::string LastCallDumpRx() const {
        std::ifstream in(home_.appDataDir() + "/qmx_log.dat");
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        // An audio stream's line reads "RX pt=N, last update:..."; a text
        // stream's goes on with its redundancy after the payload type.
        std::size_t rx = log.size();
        while ((rx = rx == 0 ? std::string::npos : log.rfind("     RX pt=", rx - 1)) != std::string::npos) {
            const std::size_t comma = log.find(',', rx);
            if (comma != std::string::npos && log.compare(comma, 14, ", last update:") == 0)
                break;
        }
        if (rx == std::string::npos)
            return "(no call dump in the log)\n";
        std::size_t end = rx;
        for (int line = 0; line < 3 && end != std::string::npos; ++line)
            end = log.find('\n', end + 1);
        return log.substr(rx, end == std::string::npos ? std::string::npos : end - rx + 1);
    }

    // The tone's pool goes with the stack.
    pjsua_conf_port_id ToneSlot() {
        if (!tonePool_) {
            tonePool_ = pjsua_pool_create("tone", 1000, 1000);
            toneSlot_ = AddTonePort(tonePool_);
        }
        return toneSlot_;
    }

    CallWindow window_;
    CipherRelayProcess cipher_;
    std::uint16_t peerSipPort_ = 0;
    pj_pool_t* tonePool_ = nullptr;
    pjsua_conf_port_id toneSlot_ = PJSUA_INVALID_ID;
};

TEST_F(RedProgramCall, TsharkReadsPreviousPayloadAsBlockInEveryPacketOfTheCore) {
    TempDir dir;
    std::unique_ptr<LoopbackCapture> capture;
    const CallResult call = Call(true, nullptr, 2, [&](std::uint16_t front) {
        capture = std::make_unique<LoopbackCapture>(dir.path(), front);
    });
    ASSERT_TRUE(capture);
    const std::string dumpcap = capture->Stop();
    ASSERT_TRUE(call.ok) << call.log;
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
