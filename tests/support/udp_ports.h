#pragma once

#include <cstdint>
#include <vector>

// A UDP port that is free on 127.0.0.1 at the moment of the call (the kernel's
// choice, so parallel tests do not collide).
uint16_t PickFreeUdpPort();

// True when a UDP socket can be bound to the port on all interfaces now.
bool UdpPortFree(uint16_t port);

// Holds `count` consecutive UDP ports bound on all interfaces, so that a
// program trying them finds them in use. Released on destruction.
class HeldUdpPorts {
public:
    // Finds and binds a run of free consecutive ports. first() is 0 when no
    // run could be found.
    explicit HeldUdpPorts(int count);
    // Binds exactly the ports first .. first + count - 1, or none of them.
    HeldUdpPorts(uint16_t first, int count);
    ~HeldUdpPorts();
    HeldUdpPorts(const HeldUdpPorts&) = delete;
    HeldUdpPorts& operator=(const HeldUdpPorts&) = delete;

    uint16_t first() const { return first_; }
    int count() const { return static_cast<int>(fds_.size()); }

private:
    uint16_t first_ = 0;
    std::vector<int> fds_;
};
