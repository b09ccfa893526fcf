#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Bytes waiting in the receive queue of the IPv4 UDP socket bound to `port`
// (the rx_queue of /proc/net/udp: the kernel's memory for the queued
// datagrams, not their payload), -1 when no such socket is listed.
inline long UdpReceiveQueueBytes(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // header
    while (std::getline(table, line)) {
        // "  sl  local_address rem_address   st tx_queue:rx_queue ..."
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        const std::size_t split = queues.find(':');
        return split == std::string::npos ? -1 : std::stol(queues.substr(split + 1), nullptr, 16);
    }
    return -1;
}

// What one queued datagram of `payload` bytes counts in rx_queue: measured on
// a socket of our own that nobody reads.
inline long UdpQueuedBytesPerDatagram(std::size_t payload) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    long bytes = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        const std::string data(payload, 'x');
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        bytes = UdpReceiveQueueBytes(ntohs(addr.sin_port));
    }
    if (fd >= 0)
        close(fd);
    return bytes;
}

// Samples a socket's receive queue every 5 ms on a thread of its own and
// keeps the largest.
class UdpReceiveQueueSampler {
public:
    explicit UdpReceiveQueueSampler(std::uint16_t port)
        : thread_([this, port] {
              while (!stop_) {
                  most_ = std::max(most_.load(), UdpReceiveQueueBytes(port));
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~UdpReceiveQueueSampler() { stop(); }

    // The largest queue seen, in bytes.
    long stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return most_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> most_{0};
    std::thread thread_;
};
