#pragma once

// A raw SIP peer for tests: one UDP socket on 127.0.0.1 and the requests and
// answers it sends at the program, built by hand so that a test controls
// every byte (Call-IDs, branches, copies of the same request).
#include "sip_cipher_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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
        return receive(std::vector<std::string>{text}, timeout);
    }

    // The same for a datagram holding every one of `texts`.
    bool receive(const std::vector<std::string>& texts, std::chrono::milliseconds timeout) {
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
            if (len <= 0)
                continue;
            const std::string message(buf.data(), static_cast<size_t>(len));
            if (std::all_of(texts.begin(), texts.end(), [&message](const std::string& text) {
                    return message.find(text) != std::string::npos;
                }))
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

// One SIP message from the peer at the program's port; `n` makes its Call-ID
// ("flood-<n>@127.0.0.1") and branch unique. Kinds: "OPTIONS", "REGISTER
// answer" (a 200 to a REGISTER never sent), "INVITE" (a new call offering
// PCMU), "re-INVITE" (inside a dialog the program never had), and "CANCEL"
// (of the INVITE with the same n, or of a call the program never saw).
std::string SipMessage(const char* kind, int programPort, int peerPort, int n);
