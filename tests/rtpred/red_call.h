#pragma once

// What the end-to-end calls with the "red" codec share: the answering peer's
// statistics, a loopback capture of one RTP port and its reading by tshark's
// RFC 2198 dissector, and the loss patterns of the RTP relay.
#include "child_process.h"
#include "rtp_relay.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// What the receiver of a call counted while it counted, and what the RTP
// relay did meanwhile to the packets on their way to it.
struct CallResult {
    bool ok = false;
    // Frames the receiving jitter buffer could not give at play-out: lost, or
    // played out while it ran dry and refilled.
    unsigned lost = 0;
    unsigned packets = 0; // RTP packets the receiver counted
    unsigned passed = 0;  // packets the relay let through to it
    unsigned dropped = 0;
    unsigned dropped_after_drop = 0; // lost to one redundant block as well
    std::string log;
};

// The relay's counts when the receiver starts counting; Count sets the
// call's relay counts to what the relay has done since.
class RelayWindow {
public:
    explicit RelayWindow(const RtpRelay& relay);
    void Count(CallResult* result) const;

private:
    const RtpRelay& relay_;
    unsigned passed_, dropped_, dropped_after_drop_;
};

// Whether the call's receiver counted every packet the relay let through to
// it, but for those that may still wait in its socket when the relay's counts
// are taken, and the relay let some through.
bool ReceivedWhatThePeerSent(const CallResult& result);

// The call's receiver heard the peer: it counted every packet the relay let
// through, and concealed little more than the frames of the packets dropped
// on purpose. `call` names the call in the failure messages.
void ExpectReceivedAudio(const std::string& call, const CallResult& result);

// Reads the answering peer's "STATS " line (without its prefix).
bool ParseStats(const std::string& stats, CallResult* result);

std::vector<std::string> Split(const std::string& s, char sep);

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// dumpcap on the loopback interface, keeping the UDP datagrams sent to one port.
class LoopbackCapture {
public:
    LoopbackCapture(const std::filesystem::path& dir, std::uint16_t port);
    const std::string& file() const { return file_; }
    std::uint16_t port() const { return port_; }
    // Ends the capture; its output, for failure messages.
    std::string Stop();

private:
    std::string file_;
    std::uint16_t port_;
    std::unique_ptr<ChildProcess> dumpcap_;
};

// Reads the capture as RTP with payload type 104 as RFC 2198 and expects the
// program's layout in every packet: block and primary of payload type 18,
// offset 160, block length 20, each block equal to the previous packet's
// primary (the first block zero), and at least `min_packets` packets.
void ExpectRedLayoutInEveryPacket(const LoopbackCapture& capture, unsigned min_packets);

// A drop pattern of the RTP relay.
struct LossCase {
    const char* name;
    std::function<RtpRelay::DropRule()> rule;
    // Upper bound of red's concealed frames, beyond those no block could
    // rebuild, as a share of plain G.729's.
    double max_red_share;
};

// Test names show the pattern's name.
inline void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

// Every tenth packet, and 5 % at random (a fixed seed, the same drops for
// every call).
const std::vector<LossCase>& LossCases();
std::string LossCaseName(const LossCase& c);
// The pattern of LossCases() named so.
const LossCase& LossCaseNamed(const std::string& name);

// The same drops concealed by red and by plain G.729 at the receiver; each
// call's receiver heard the peer.
void ExpectRedConcealsFewerFrames(const LossCase& c, const CallResult& plain, const CallResult& red);
