/*
 * Plays the far end of a call's audio on a loopback UDP socket. The constructor binds a port that
 * the kernel chooses. drain collects whatever RTP the program has sent and keeps the last sender's
 * address. sendTone answers that address with 20 ms PCMU packets of a 1 kHz sine, and it drains
 * first, so nothing is sent until the program has sent a packet itself.
 */
#include "rtp_peer.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// G.711 mu-law of one 16-bit sample.
uint8_t MuLaw(int sample) {
    constexpr int kBias = 0x84;
    const int sign = sample < 0 ? 0x80 : 0;
    // Worked: sample 12000 gives magnitude 12132, whose top set bit is 0x2000, so exponent 6,
    // mantissa (12132 >> 9) & 0x0F = 7 and byte ~0x67 = 0x98. Sample 0 gives exponent 0, mantissa
    // 0 and byte 0xFF.
    int magnitude = std::min(std::abs(sample), 32635) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

} // namespace

RtpPeer::RtpPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address has port 0, so the kernel picks one; if socket or bind fails, port_ stays
    // 0.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return;
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

RtpPeer::~RtpPeer() {
    if (fd_ >= 0)
        close(fd_);
}

void RtpPeer::drain() {
    uint8_t buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0)
            return;
        // Too short for the 12-byte RTP header plus one payload byte.
        if (got < 13)
            continue;
        const auto* raw = reinterpret_cast<const uint8_t*>(&from);
        programAddr_ = std::vector<uint8_t>(raw, raw + sizeof from);
        received_.push_back({buf[1] & 0x7F, buf[12]});
    }
}

bool RtpPeer::sendTone() {
    drain();
    if (!programAddr_)
        return false;
    uint8_t packet[12 + 160];
    packet[0] = 0x80;
    packet[1] = 0; // PCMU
    packet[2] = static_cast<uint8_t>(seq_ >> 8);
    packet[3] = static_cast<uint8_t>(seq_);
    for (int i = 0; i < 4; ++i)
        packet[4 + i] = static_cast<uint8_t>(ts_ >> (24 - 8 * i));
    const uint32_t ssrc = 0x5150A0A0;
    for (int i = 0; i < 4; ++i)
        packet[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    for (int i = 0; i < 160; ++i) {
        // Time comes from the running timestamp, so the sine stays in phase from one packet to the
        // next.
        const double t = static_cast<double>(ts_ + static_cast<uint32_t>(i)) / 8000.0;
        packet[12 + i] = MuLaw(static_cast<int>(12000.0 * std::sin(2.0 * M_PI * 1000.0 * t)));
    }
    ++seq_;
    ts_ += 160;
    return sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(programAddr_->data()),
                  static_cast<socklen_t>(programAddr_->size())) == static_cast<ssize_t>(sizeof packet);
}
