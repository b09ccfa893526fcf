#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The far end's audio socket on 127.0.0.1: its port goes into SIPp's SDP, so
// the program sends its RTP here; it can answer with PCMU audio.
class RtpPeer {
public:
    RtpPeer();
    ~RtpPeer();
    RtpPeer(const RtpPeer&) = delete;
    RtpPeer& operator=(const RtpPeer&) = delete;

    uint16_t port() const { return port_; }
    // Reads every waiting packet; remembers where the program sends from.
    void drain();
    // Payload types of the packets received so far, with the first payload byte.
    struct Packet {
        int payloadType;
        uint8_t firstByte;
    };
    const std::vector<Packet>& received() const { return received_; }
    // Sends 20 ms of a 1 kHz PCMU tone back to the program, once it has sent.
    bool sendTone();
    // Tone packets sent so far.
    unsigned sent() const { return seq_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<Packet> received_;
    std::optional<std::vector<uint8_t>> programAddr_;
    uint16_t seq_ = 0;
    uint32_t ts_ = 0;
};
