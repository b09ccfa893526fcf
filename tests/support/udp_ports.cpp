/*
 * Finds and reserves UDP ports for tests by binding sockets. PickFreeUdpPort lets the kernel
 * choose a loopback port and releases it at once, so the number is only free at that moment.
 * UdpPortFree tests a port by binding it briefly on all interfaces. HeldUdpPorts keeps a run of
 * consecutive ports bound until it is destroyed, so a program trying them finds them in use.
 */
#include "udp_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace {

// A UDP socket bound to addr:port, or -1.
int BindUdp(uint32_t addr, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(addr);
    sa.sin_port = htons(port);
    // A failed bind closes its socket, so a miss leaks no descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

uint16_t PickFreeUdpPort() {
    // Port 0 asks the kernel to choose.
    const int fd = BindUdp(INADDR_LOOPBACK, 0);
    if (fd < 0)
        return 0;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    uint16_t port = 0;
    // The socket is closed before returning, so the caller gets a number nothing holds any more.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
}

bool UdpPortFree(uint16_t port) {
    const int fd = BindUdp(INADDR_ANY, port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

HeldUdpPorts::HeldUdpPorts(int count) {
    // Below the kernel's ephemeral range, so picks of other tests never land
    // inside a run; a run that is partly taken is given up for another one.
    std::random_device seed;
    std::mt19937 rng(seed());
    std::uniform_int_distribution<int> base(12000, 30000);
    // Up to 200 random starts, ending as soon as fds_ is filled. If none works, fds_ stays empty
    // and first_ stays 0. E.g. count 3 and start 20000 binds 20000..20002; if 20001 is taken,
    // 20000 is closed and a new start is drawn.
    for (int attempt = 0; attempt < 200 && fds_.empty(); ++attempt) {
        const int start = base(rng);
        std::vector<int> fds;
        // Stops at the first port that will not bind.
        for (int i = 0; i < count; ++i) {
            const int fd = BindUdp(INADDR_ANY, static_cast<uint16_t>(start + i));
            if (fd < 0)
                break;
            fds.push_back(fd);
        }
        if (static_cast<int>(fds.size()) == count) {
            fds_ = std::move(fds);
            first_ = static_cast<uint16_t>(start);
        } else {
            for (int fd : fds)
                ::close(fd);
        }
    }
}

HeldUdpPorts::HeldUdpPorts(uint16_t first, int count) {
    for (int i = 0; i < count; ++i) {
        const int fd = BindUdp(INADDR_ANY, static_cast<uint16_t>(first + i));
        if (fd < 0) {
            // Any failure closes the ports already bound, so count() is 0 and first() stays 0.
            for (int held : fds_)
                ::close(held);
            fds_.clear();
            return;
        }
        fds_.push_back(fd);
    }
    first_ = first;
}

HeldUdpPorts::~HeldUdpPorts() {
    for (int fd : fds_)
        ::close(fd);
}
