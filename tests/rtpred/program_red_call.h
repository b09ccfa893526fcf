#pragma once

// Redundant G.729 between the program's telephony core, running in this
// process, and a pjsua peer (qzv_red_test_peer) over loopback. The core's SIP
// passes the cipher relay to the peer, which registers the program's account
// and answers its calls; the RTP of both passes the RTP relay, which may drop
// the peer's packets on the way to the core, so that the core receives with
// its own settings, jitter buffer included.
#include "call_window.h"
#include "cipher_relay_process.h"
#include "red_call.h"

#include <pjsua-lib/pjsua.h>

#include <cstdint>
#include <functional>
#include <string>

class ProgramRedCall {
public:
    // What a call lets its user do at its steps, on the Qt thread.
    struct Hooks {
        // Before dialling, with the RTP relay's front port (the core's side).
        std::function<void(std::uint16_t front)> beforeCall;
        // Once the call's audio runs, one second before the counting starts.
        std::function<void(pjsua_call_id)> audioStarted;
        // When the counting starts.
        std::function<void(pjsua_call_id)> countingStarted;
        // When the counting has ended, before the hang-up.
        std::function<void(pjsua_call_id)> countingEnded;
    };

    // startCore brings the telephony core up; it runs before the first call,
    // once the first peer listens (the peer is the account's registrar).
    explicit ProgramRedCall(std::function<void()> startCore) : startCore_(std::move(startCore)) {}

    // Starts the cipher relay in front of the peers and stores the account
    // behind it, with "red" on. Needs the per-user folder prepared.
    bool Prepare();

    // One call from the core to a peer answering with or without "red". The
    // core's own stream statistics describe what it received after the
    // relay's losses, from one second into the call until the peer has sent
    // for `seconds`; the core hangs up then.
    CallResult Call(bool peerRed, RtpRelay::DropRule drop, int seconds, const Hooks& hooks = {});

    // The audio receive lines of the last call dump the stack wrote to the
    // log file.
    static std::string LastCallDumpRx(const std::string& logFile);

private:
    pjsua_conf_port_id ToneSlot();

    std::function<void()> startCore_;
    CallWindow window_;
    CipherRelayProcess cipher_;
    std::uint16_t peerSipPort_ = 0;
    pj_pool_t* tonePool_ = nullptr;
    pjsua_conf_port_id toneSlot_ = PJSUA_INVALID_ID;
};
