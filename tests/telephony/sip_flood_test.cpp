// Floods of what a PBX link can carry, sent at the program's SIP port as fast
// as the loopback takes them: requests outside any call, answers to nothing,
// and datagrams of every size up to 64 KB. After each flood the program is
// still up and still answers an OPTIONS.
#include "sip_peer.h"
#include "telephony_start.h"

#include "lines.h"

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class SipFlood : public TelephonyStart {
protected:
    void SetUp() override {
        TelephonyStart::SetUp();
        Start(PickFreeUdpPort(), 1);
        programPort_ = SipTransportPort();
        ASSERT_NE(programPort_, 0);
    }

    // The program answers an OPTIONS with 200, ciphered.
    void ExpectStillAnswering(SipPeer& peer) {
        PumpEventsFor(200ms);
        peer.drain();
        const int n = ++probes_ + 9000000;
        peer.send(SipMessage("OPTIONS", programPort_, peer.port(), n), true);
        const std::string callId = "flood-" + std::to_string(n) + "@";
        bool answered = false;
        for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
            PumpEventsFor(100ms);
            answered = peer.receive(callId, 100ms);
        }
        EXPECT_TRUE(answered) << "no answer to an OPTIONS after the flood";
        EXPECT_TRUE(TelephonyRunning());
        for (const auto& id : g_callIds)
            EXPECT_EQ(id, -1);
    }

    int programPort_ = 0;
    int probes_ = 0;
};

TEST_F(SipFlood, RequestsOutsideCallsAndStrayAnswersLeaveTheProgramAnswering) {
    constexpr int kPerFlood = 5000;
    SipPeer peer(programPort_);
    for (const char* kind : {"OPTIONS", "REGISTER answer", "re-INVITE", "CANCEL"}) {
        SCOPED_TRACE(kind);
        for (int n = 0; n < kPerFlood; ++n)
            peer.send(SipMessage(kind, programPort_, peer.port(), n), n % 2 == 0);
        ExpectStillAnswering(peer);
    }
}

TEST_F(SipFlood, DatagramsOfEverySizeUpTo64KBLeaveTheProgramAnswering) {
    constexpr size_t kLargestUdpPayload = 65507;
    SipPeer peer(programPort_);
    std::mt19937 random(11);
    std::vector<char> noise(kLargestUdpPayload);
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string head = SipMessage("OPTIONS", programPort_, peer.port(), 1);
    for (size_t size = 0; size <= kLargestUdpPayload; ++size) {
        switch (size % 3) {
        case 0: // random bytes
            peer.sendRaw(noise.data(), size);
            break;
        case 1: { // a plain request whose body runs to the size
            std::string text = head.substr(0, std::min(size, head.size()));
            text.resize(size, 'x');
            peer.sendRaw(text.data(), text.size());
            break;
        }
        default: // the same, ciphered, the datagram as long as the cipher allows
            if (size > 64) {
                std::string text = head;
                text.resize(size - 64, 'x');
                peer.send(text, true);
            }
            break;
        }
        if (size % 4096 == 0)
            PumpEventsFor(1ms);
    }
    ExpectStillAnswering(peer);
}

} // namespace
