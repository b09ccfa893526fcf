/*
 * A loopback UDP relay that runs on its own thread, passing packets between two sockets so that
 * each end of a call hears only the relay port it sends to. Each packet that arrives on one side
 * leaves through the other side's socket, to the port the arriving side holds as its target. A
 * target can be set by the test thread or learned from the first packet of the opposite end.
 * Packets queue until their target is known. In one chosen direction a drop rule decides, packet
 * by packet, what is discarded, and counters record the outcome for the test to read.
 */
#include "rtp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding with port 0 (left zero by value-initialisation) lets the kernel choose a free loopback
// port, which getsockname then reads back; on any failure it returns -1 and leaves *port
// unwritten.
int BindLoopback(std::uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    *port = ntohs(addr.sin_port);
    return fd;
}

void SendTo(int fd, std::uint16_t port, const std::uint8_t* data, std::size_t len) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd, data, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

} // namespace

// Both sockets are bound before the thread starts, so front_port() and back_port() can be read as
// soon as construction returns.
RtpRelay::RtpRelay(DropRule drop, Lossy lossy) : drop_(std::move(drop)), lossy_(lossy) {
    front_.fd = BindLoopback(&front_.port);
    back_.fd = BindLoopback(&back_.port);
    thread_ = std::thread([this] { Run(); });
}

// Run checks stop_ at least every 5 ms (its poll timeout), so the join returns quickly; the
// sockets are closed only after the join, so the thread never touches a closed descriptor.
RtpRelay::~RtpRelay() {
    stop_ = true;
    thread_.join();
    close(front_.fd);
    close(back_.fd);
}

// Does nothing until the target is known; then the queued packets go out in their arrival order,
// through the other socket.
void RtpRelay::Flush(Side& in, Side& out) {
    if (in.target == 0)
        return;
    for (const auto& p : in.waiting)
        SendTo(out.fd, in.target, p.data(), p.size());
    in.waiting.clear();
}

void RtpRelay::Pump(Side& in, Side& out, bool may_drop, std::vector<std::uint8_t>& buf) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const ssize_t n =
        recvfrom(in.fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0)
        return;
    // What comes back for this sender goes out of `in` to out.target.
    if (out.target == 0)
        out.target = ntohs(from.sin_port);
    // The rule's index counts only packets of the lossy direction, starting at 0, and a null rule
    // drops none. For example, a rule dropping indices 3 and 4 adds 2 to dropped_ and 1 to
    // dropped_after_drop_.
    if (may_drop) {
        const bool drop = drop_ && drop_(index_++);
        if (drop && last_dropped_)
            ++dropped_after_drop_;
        last_dropped_ = drop;
        if (drop) {
            ++dropped_;
            return;
        }
        ++passed_;
    }
    // Only the n received bytes are queued, so a packet's length survives until Flush sends it.
    if (in.target == 0)
        in.waiting.emplace_back(buf.begin(), buf.begin() + n);
    else
        SendTo(out.fd, in.target, buf.data(), static_cast<std::size_t>(n));
}

void RtpRelay::Run() {
    std::vector<std::uint8_t> buf(2048);
    while (!stop_) {
        pollfd fds[2] = {{front_.fd, POLLIN, 0}, {back_.fd, POLLIN, 0}};
        // The 5 ms timeout bounds both how long a stop takes and how long queued packets wait
        // after SetCallerPort or SetAnswererPort; a poll error ends the thread.
        if (poll(fds, 2, 5) < 0)
            break;
        // Flushing before pumping sends queued packets ahead of any new packet from the same side,
        // which keeps the order in which they arrived.
        Flush(front_, back_);
        Flush(back_, front_);
        if (fds[0].revents & POLLIN)
            Pump(front_, back_, lossy_ == Lossy::kFromCaller, buf);
        if (fds[1].revents & POLLIN)
            Pump(back_, front_, lossy_ == Lossy::kFromAnswerer, buf);
    }
}
