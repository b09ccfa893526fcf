#include "program_red_call.h"

#include "accounts.h"
#include "lines.h"
#include "stack.h"
#include "telephony_host.h"
#include "tone_port.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <chrono>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// The first line from the child starting with `prefix`, the Qt loop running
// meanwhile (the core posts its effects to it).
std::string LineFrom(ChildProcess& child, const std::string& prefix, std::chrono::seconds timeout) {
    std::string line;
    WaitFor(
        [&] {
            line = child.WaitForLine(prefix, 0ms);
            return !line.empty();
        },
        timeout);
    return line;
}

} // namespace

bool ProgramRedCall::Prepare() {
    // Every peer listens on this port, where the relay sends.
    peerSipPort_ = PickFreeUdpPort();
    if (!cipher_.start({"127.0.0.1:" + std::to_string(peerSipPort_), false}))
        return false;
    StoreAccountRow(cipher_.address(), "801", "pw", "300", true, true);
    StoreSetting("rtp_red", "1");
    return true;
}

CallResult ProgramRedCall::Call(bool peerRed, RtpRelay::DropRule drop, int seconds, const Hooks& hooks) {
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
        startCore_();
        if (!WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s))
            return fail("the account did not register");
    }
    if (hooks.beforeCall)
        hooks.beforeCall(relay.front_port());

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
    if (hooks.audioStarted)
        hooks.audioStarted(call);
    PumpEventsFor(1s);
    pjsua_stream_stat first, last;
    const bool counted = pjsua_call_get_stream_stat(call, 0, &first) == PJ_SUCCESS;
    const RelayWindow window(relay);
    if (hooks.countingStarted)
        hooks.countingStarted(call);
    const bool peerDone = !LineFrom(peer, "STATS ", std::chrono::seconds(seconds + 20)).empty();
    result.ok = counted && peerDone && pjsua_call_get_stream_stat(call, 0, &last) == PJ_SUCCESS;
    if (result.ok) {
        result.lost = last.jbuf.lost + last.jbuf.empty - first.jbuf.lost - first.jbuf.empty;
        result.packets = last.rtcp.rx.pkt - first.rtcp.rx.pkt;
        window.Count(&result);
    }
    if (hooks.countingEnded)
        hooks.countingEnded(call);
    HangUpCurrentLine();
    // The BYE and its answer run on the stacks' own threads.
    const int rc = peer.Wait(15s);
    PumpEventsFor(300ms);
    result.ok = result.ok && rc == 0;
    result.log = "peer rc " + std::to_string(rc) + ":\n" + peer.Output();
    return result;
}

std::string ProgramRedCall::LastCallDumpRx(const std::string& logFile) {
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // An audio stream's line reads "RX pt=N, last update:..."; a text stream's
    // goes on with its redundancy after the payload type.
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
pjsua_conf_port_id ProgramRedCall::ToneSlot() {
    if (!tonePool_) {
        tonePool_ = pjsua_pool_create("tone", 1000, 1000);
        toneSlot_ = AddTonePort(tonePool_);
    }
    return toneSlot_;
}
