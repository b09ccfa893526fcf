#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// A UDP relay on loopback between the two RTP ends of a call. Each end is
// told to send to one of the relay's ports (the caller to the front port, the
// answerer to the back port) and the relay forwards to the other end's real
// port, so that neither end sees packets from an address it does not send to.
// Packets of one direction, the caller's unless told otherwise, may be dropped
// by the rule, which sees each packet's index; the other direction's all pass.
class RtpRelay {
public:
    using DropRule = std::function<bool(unsigned index)>;
    enum class Lossy { kFromCaller, kFromAnswerer };

    explicit RtpRelay(DropRule drop, Lossy lossy = Lossy::kFromCaller);
    ~RtpRelay();

    std::uint16_t front_port() const { return front_.port; }
    std::uint16_t back_port() const { return back_.port; }
    // The ends' real RTP ports; packets that arrive earlier wait for them. An
    // end's port not set is learned from the first packet that end sends.
    void SetCallerPort(std::uint16_t port) { back_.target = port; }
    void SetAnswererPort(std::uint16_t port) { front_.target = port; }
    unsigned dropped() const { return dropped_; }
    // Packets of the lossy direction sent on (or waiting for their end's port).
    unsigned passed() const { return passed_; }
    // Drops that came right after a drop: packets the next packet's block
    // could not have rebuilt either.
    unsigned dropped_after_drop() const { return dropped_after_drop_; }

private:
    // One of the relay's sockets: what arrives on it goes out of the other
    // socket to `target`.
    struct Side {
        int fd = -1;
        std::uint16_t port = 0;
        std::atomic<std::uint16_t> target{0};
        std::vector<std::vector<std::uint8_t>> waiting;
    };
    void Run();
    void Pump(Side& in, Side& out, bool may_drop, std::vector<std::uint8_t>& buf);
    static void Flush(Side& in, Side& out);

    Side front_, back_;
    DropRule drop_;
    Lossy lossy_;
    unsigned index_ = 0;
    std::atomic<unsigned> dropped_{0};
    std::atomic<unsigned> passed_{0};
    std::atomic<unsigned> dropped_after_drop_{0};
    bool last_dropped_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
