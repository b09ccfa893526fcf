// qzv_cipher_relay: stands between the program and SIPp in end-to-end tests,
// playing the PBX's side of the SIP cipher. See --help.

#include "sip_cipher_datagram.h"
#include "sip_crypto_packet.h"
#include "sip_crypto_table.h"

#include <pjlib.h>
#include <pjsip.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Printed to standard output, followed by exit code 0, for --help; printed to standard error,
// followed by exit code 2, for any command line that fails to parse.
constexpr const char* kUsage = "usage: qzv_cipher_relay --listen PORT --sipp HOST:PORT [options]\n"
                               "\n"
                               "Listens on 127.0.0.1:PORT for the program, deciphers what it sends and\n"
                               "forwards it plain to SIPp; enciphers (security index 0) what SIPp sends\n"
                               "and returns it to the program.\n"
                               "\n"
                               "  --listen PORT      port for the program; 0 picks a free one. The port\n"
                               "                     is printed on standard output, one line.\n"
                               "  --sipp HOST:PORT   SIPp's address (IPv4).\n"
                               "  --relay-port PORT  port on 127.0.0.1 that SIPp talks to (requests it\n"
                               "                     starts go here); 0, the default, picks a free one.\n"
                               "                     It is printed on standard output as a second line.\n"
                               "  --program HOST:PORT  where SIPp's datagrams go before the program has\n"
                               "                     sent anything (default: the last sender on PORT).\n"
                               "  --log FILE         one line per datagram from the program:\n"
                               "                       marked index=<n> len=<bytes> sip=<yes|no>\n"
                               "                       marked short len=<bytes> sip=no   (no whole index)\n"
                               "                       plain len=<bytes> sip=<yes|no>\n"
                               "                     len is the received length; sip tells whether the\n"
                               "                     (deciphered) text parses as a SIP message.\n"
                               "  --plain-replies    return SIPp's datagrams to the program unciphered.\n"
                               "  --help             this text.\n";

bool ParseAddress(const char* text, sockaddr_in* addr) {
    const char* colon = std::strrchr(text, ':');
    if (!colon)
        return false;
    const std::string host(text, colon);
    const int port = std::atoi(colon + 1);
    if (port <= 0 || port > 65535)
        return false;
    *addr = {};
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &addr->sin_addr) == 1;
}

// listen_port starts at -1, so a command line without --listen fails the final range check;
// relay_port starts at 0, the free-port default. The have_ flags tell a given address from the
// zeroed default.
struct Options {
    int listen_port = -1;
    sockaddr_in sipp = {};
    bool have_sipp = false;
    sockaddr_in program = {};
    bool have_program = false;
    const char* log_file = nullptr;
    bool plain_replies = false;
    int relay_port = 0;
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value-taking flag given as the last argument fails its branch and lands in the final
        // else, which rejects the command line.
        const bool has_value = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--plain-replies") {
            options->plain_replies = true;
        } else if (arg == "--listen" && has_value) {
            options->listen_port = std::atoi(argv[++i]);
        } else if (arg == "--sipp" && has_value) {
            options->have_sipp = ParseAddress(argv[++i], &options->sipp);
            if (!options->have_sipp)
                return false;
        } else if (arg == "--program" && has_value) {
            options->have_program = ParseAddress(argv[++i], &options->program);
            if (!options->have_program)
                return false;
        } else if (arg == "--relay-port" && has_value) {
            options->relay_port = std::atoi(argv[++i]);
        } else if (arg == "--log" && has_value) {
            options->log_file = argv[++i];
        } else {
            return false;
        }
    }
    // Both ports must lie in 0..65535, where 0 asks the kernel for a free port, and --sipp is
    // required; --program is optional.
    return options->listen_port >= 0 && options->listen_port <= 65535 && options->relay_port >= 0 &&
           options->relay_port <= 65535 && options->have_sipp;
}

int BoundUdpSocket(int port) {
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// Tells whether a buffer parses as a SIP message, for the log only; it never changes what is
// forwarded.
class SipChecker {
public:
    SipChecker() {
        pj_caching_pool_init(&cache_, nullptr, 0);
        // Creating an endpoint sets up pjsip's parser.
        pjsip_endpt_create(&cache_.factory, "relay", &endpt_);
        pool_ = pj_pool_create(&cache_.factory, "relay", 4000, 4000, nullptr);
    }
    bool IsSip(char* text, int len) {
        if (len <= 0)
            return false;
        // Reset before each parse, so memory from earlier messages is reused and the pool does not
        // grow with each datagram.
        pj_pool_reset(pool_);
        pjsip_parser_err_report errors;
        pj_list_init(&errors);
        const pjsip_msg* msg = pjsip_parse_msg(pool_, text, static_cast<pj_size_t>(len), &errors);
        // A message that parses with reported errors counts as not SIP.
        return msg && pj_list_empty(&errors);
    }

private:
    pj_caching_pool cache_;
    pjsip_endpoint* endpt_ = nullptr;
    pj_pool_t* pool_ = nullptr;
};

// Keeps the program's address, which each datagram from the program replaces, and one receive
// buffer that both directions share; Run handles the two sockets one after the other, so each
// handler is done with buf_ before the other reuses it.
class Relay {
public:
    Relay(const Options& options, int program_sock, int sipp_sock, std::FILE* log)
        : options_(options), program_sock_(program_sock), sipp_sock_(sipp_sock), log_(log) {
        program_ = options.program;
        have_program_ = options.have_program;
    }

    void Run() {
        pollfd fds[2] = {{program_sock_, POLLIN, 0}, {sipp_sock_, POLLIN, 0}};
        for (;;) {
            // A failed poll, such as one cut short by a signal, is retried. The loop never ends,
            // so the process is stopped from outside.
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[0].revents & POLLIN)
                FromProgram();
            if (fds[1].revents & POLLIN)
                FromSipp();
        }
    }

private:
    void FromProgram() {
        sockaddr_in from = {};
        socklen_t from_len = sizeof from;
        const ssize_t got =
            recvfrom(program_sock_, buf_, kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (got < 0)
            return;
        // Replies from SIPp go to whoever sent last, so a program that moves to a new port is
        // followed.
        program_ = from;
        have_program_ = true;
        const int received = static_cast<int>(got);
        // buf_ has one byte more than the largest datagram, so the terminator always fits.
        buf_[received] = '\0';
        const bool marked = sip_crypto_has_marker(buf_) != 0;
        // A marked datagram shorter than the cipher header has no whole index; it is logged as
        // "marked short", and the index stays 0.
        const bool has_index = marked && received >= kSipCryptoHeaderLen;
        const int32_t index = has_index ? sip_crypto_datagram_index(buf_) : 0;
        // Deciphers in place and returns the length to forward; at zero or below nothing goes to
        // SIPp, though the datagram is still logged.
        const int len = SipCipherOpenDatagram(buf_, received);
        // The parser may write into the text; forward a copy made first.
        char copy[kMaxDatagram + 1];
        if (len > 0)
            std::memcpy(copy, buf_, static_cast<size_t>(len) + 1);
        const bool sip = len > 0 && checker_.IsSip(copy, len);
        // Each log line gives the length as received, not the deciphered one.
        if (log_) {
            if (marked && !has_index)
                std::fprintf(log_, "marked short len=%d sip=no\n", received);
            else if (marked)
                std::fprintf(log_, "marked index=%d len=%d sip=%s\n", index, received, sip ? "yes" : "no");
            else
                std::fprintf(log_, "plain len=%d sip=%s\n", received, sip ? "yes" : "no");
            // Flushed per line, so a test can read the log while the relay keeps running.
            std::fflush(log_);
        }
        if (len > 0)
            sendto(sipp_sock_, buf_, static_cast<size_t>(len), 0,
                   reinterpret_cast<const sockaddr*>(&options_.sipp), sizeof options_.sipp);
    }

    void FromSipp() {
        // recv discards the sender's address, so anything arriving on this socket is taken as
        // SIPp's.
        const ssize_t got = recv(sipp_sock_, buf_, kMaxDatagram, 0);
        // With no --program and no datagram yet from the program, there is nowhere to send, so
        // SIPp's datagram is dropped.
        if (got <= 0 || !have_program_)
            return;
        const char* data = buf_;
        int len = static_cast<int>(got);
        char sealed[kMaxDatagram + kSipCryptoHeaderLen + 1];
        if (!options_.plain_replies) {
            len = SipCipherSealMessage(buf_, len, sealed, sizeof sealed);
            // A message that cannot be sealed is dropped rather than sent plain.
            if (len < 0)
                return;
            data = sealed;
        }
        sendto(program_sock_, data, static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr*>(&program_),
               sizeof program_);
    }

    static constexpr int kMaxDatagram = 65535;
    // A reference: the Options passed in must outlive the Relay, as main's do, because Run never
    // returns.
    const Options& options_;
    int program_sock_;
    int sipp_sock_;
    std::FILE* log_;
    sockaddr_in program_ = {};
    bool have_program_ = false;
    SipChecker checker_;
    char buf_[kMaxDatagram + 1];
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Limits pjlib's own logging to errors.
    pj_log_set_level(1);
    if (pj_init() != PJ_SUCCESS || pjlib_util_init() != PJ_SUCCESS)
        return 1;
    // Only the built-in entry: everything the program sends carries index 0.
    sip_crypto_init(nullptr);

    const int program_sock = BoundUdpSocket(options.listen_port);
    const int sipp_sock = BoundUdpSocket(options.relay_port);
    if (program_sock < 0 || sipp_sock < 0) {
        std::perror("qzv_cipher_relay: bind");
        return 1;
    }
    std::FILE* log = nullptr;
    if (options.log_file) {
        log = std::fopen(options.log_file, "w");
        if (!log) {
            std::perror(options.log_file);
            return 1;
        }
    }
    // Prints the listen port, then the relay port, in the order --help gives; getsockname reports
    // the real port when 0 let the kernel choose.
    for (const int sock : {program_sock, sipp_sock}) {
        sockaddr_in bound = {};
        socklen_t bound_len = sizeof bound;
        getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &bound_len);
        std::printf("%d\n", ntohs(bound.sin_port));
    }
    // Flushed before Run blocks for good, so a test reading standard output through a pipe sees
    // both lines.
    std::fflush(stdout);

    // Static, so the relay's 64 KiB receive buffer is not on main's stack.
    static Relay relay(options, program_sock, sipp_sock, log);
    relay.Run();
}
