// Floods of what a PBX link can carry, sent at the program's SIP port as fast
// as the loopback takes them: requests outside any call, answers to nothing,
// and datagrams of every size up to 64 KB. After each flood the program is
// still up and still answers an OPTIONS.
#include "sip_cipher_datagram.h"
#include "telephony_start.h"

#include "lines.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A UDP socket on 127.0.0.1 that talks to the program's SIP port, plain or
// through the SIP cipher.
class SipPeer {
public:
    explicit SipPeer(int programPort) {
        sock_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        socklen_t len = sizeof local;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&local), &len);
        port_ = ntohs(local.sin_port);
        program_.sin_family = AF_INET;
        program_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        program_.sin_port = htons(static_cast<uint16_t>(programPort));
    }
    ~SipPeer() { close(sock_); }
    SipPeer(const SipPeer&) = delete;
    SipPeer& operator=(const SipPeer&) = delete;

    int port() const { return port_; }

    void sendRaw(const char* data, size_t len) {
        sendto(sock_, data, len, 0, reinterpret_cast<const sockaddr*>(&program_), sizeof program_);
    }

    void send(const std::string& message, bool ciphered) {
        if (!ciphered) {
            sendRaw(message.data(), message.size());
            return;
        }
        std::vector<char> sealed(message.size() + 64);
        const int len = SipCipherSealMessage(message.data(), static_cast<int>(message.size()), sealed.data(),
                                             static_cast<int>(sealed.size()));
        if (len > 0)
            sendRaw(sealed.data(), static_cast<size_t>(len));
    }

    // Reads datagrams for up to `timeout`; true once one holds `text`
    // (deciphered as the program's transport would).
    bool receive(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<char> buf(65536);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{sock_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            const ssize_t got = recv(sock_, buf.data(), buf.size() - 1, 0);
            if (got <= 0)
                continue;
            buf[static_cast<size_t>(got)] = '\0';
            const int len = SipCipherOpenDatagram(buf.data(), static_cast<int>(got));
            if (len > 0 && std::string(buf.data(), static_cast<size_t>(len)).find(text) != std::string::npos)
                return true;
        }
    }

    // Throws away whatever the program sent back so far.
    void drain() {
        char buf[65536];
        while (recv(sock_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }

private:
    int sock_ = -1;
    int port_ = 0;
    sockaddr_in program_{};
};

// One SIP message from the peer; `n` makes its Call-ID and branch unique.
std::string Message(const char* kind, int programPort, int peerPort, int n) {
    const std::string target = "127.0.0.1:" + std::to_string(programPort);
    const std::string via = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peerPort) +
                            ";rport;branch=z9hG4bKflood" + std::to_string(n) + "\r\n";
    const std::string ids = "From: <sip:9000@" + target + ">;tag=f" + std::to_string(n) +
                            "\r\nCall-ID: flood-" + std::to_string(n) + "@127.0.0.1\r\nMax-Forwards: 70\r\n";
    const std::string kindText = kind;
    if (kindText == "OPTIONS")
        return "OPTIONS sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target +
               ">\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    if (kindText == "REGISTER answer")
        return "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(programPort) +
               ";rport;branch=z9hG4bKnone" + std::to_string(n) + "\r\n" + ids + "To: <sip:801@" + target +
               ">;tag=r" + std::to_string(n) + "\r\nCSeq: 1 REGISTER\r\nContact: <sip:801@" + target +
               ">;expires=300\r\nContent-Length: 0\r\n\r\n";
    if (kindText == "re-INVITE") {
        const std::string sdp = "v=0\r\no=x 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
        return "INVITE sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target +
               ">;tag=t" + std::to_string(n) +
               "\r\nCSeq: 2 INVITE\r\nContact: <sip:9000@127.0.0.1:" + std::to_string(peerPort) +
               ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
               "\r\n\r\n" + sdp;
    }
    // CANCEL of a call the program never saw.
    return "CANCEL sip:801@" + target + " SIP/2.0\r\n" + via + ids + "To: <sip:801@" + target +
           ">\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n";
}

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
        peer.send(Message("OPTIONS", programPort_, peer.port(), n), true);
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
            peer.send(Message(kind, programPort_, peer.port(), n), n % 2 == 0);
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
    const std::string head = Message("OPTIONS", programPort_, peer.port(), 1);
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
