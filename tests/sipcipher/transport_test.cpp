/*
 * Runs the ciphering UDP transport inside a real pjsua stack and talks to it from a plain UDP
 * socket on loopback. SetUp writes a key file into a fresh temporary directory and makes that the
 * working directory before SipCipherInit. It then starts pjsua with one worker thread and the
 * cipher transport on a free port. Tests either send requests through the transaction layer and
 * read what reaches the peer, or send sealed, plain and broken datagrams and watch the transaction
 * outcome, the peer's answer and the drop counter.
 */
#include "log_capture.h"
#include "sip_cipher.h"
#include "sip_cipher_datagram.h"
#include "sip_crypto_packet.h"
#include "sip_crypto_table.h"

#include <gtest/gtest.h>
#include <pjsua-lib/pjsua.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The ciphering transport inside a real pjsua stack, talking to a plain UDP
// socket of the test over loopback.

namespace {

namespace fs = std::filesystem;

// Matches the index of the entry that SetUp writes into the key file.
constexpr int32_t kFileIndex = 7; // from the test's configuration file
const std::string kMarker = "f8d4c86f20";

// Atomic because the drop callback may run on the stack's worker thread while the test thread
// reads the counter.
std::atomic<int> g_dropped{0};

void CountDropped(pjsip_tp_dropped_data*) {
    ++g_dropped;
}

// The final status of a request the stack sent, as its callback reports it.
class Outcome {
public:
    // Runs on the stack's worker thread when the transaction ends. The token is the Outcome passed
    // to SendRequest, and the code is stored under the lock before waiters are woken.
    static void OnTsxDone(void* token, pjsip_event* e) {
        auto* self = static_cast<Outcome*>(token);
        std::lock_guard lock(self->mutex_);
        self->code_ = e->body.tsx_state.tsx->status_code;
        self->done_.notify_all();
    }
    int Wait() {
        std::unique_lock lock(mutex_);
        // Waits at most 10 seconds. On timeout code_ is still 0, so a test fails with 0 instead of
        // hanging.
        done_.wait_for(lock, std::chrono::seconds(10), [this] { return code_ != 0; });
        return code_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int code_ = 0;
};

// Returns the whole header line with its CRLF, or an empty string when the header is absent. For
// "...\r\nTo: <sip:a>\r\n..." it returns "To: <sip:a>\r\n". A match must follow a CRLF, so the
// start line is never taken.
std::string Header(const std::string& msg, const std::string& name) {
    const size_t at = msg.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return {};
    const size_t end = msg.find("\r\n", at + 2);
    // The line starts 2 bytes after at, so a length of end - at covers the line plus its two-byte
    // CRLF.
    return msg.substr(at + 2, end - at);
}

// Copies Via, From, Call-ID and CSeq unchanged so the stack can match the response to its client
// transaction. The To line gets ;tag=peer inserted just before its CRLF, so "To: <sip:a>\r\n"
// becomes "To: <sip:a>;tag=peer\r\n".
std::string ResponseTo(const std::string& request, int code, const char* reason) {
    return "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n" + Header(request, "Via") +
           Header(request, "From") +
           Header(request, "To").insert(Header(request, "To").size() - 2, ";tag=peer") +
           Header(request, "Call-ID") + Header(request, "CSeq") + "Content-Length: 0\r\n\r\n";
}

// Seals in place with room for the 14 header bytes plus a NUL. It uses EXPECT rather than ASSERT
// because gtest's fatal assertions only work in functions returning void.
std::string Seal(const std::string& msg, int32_t index) {
    std::vector<char> buf(msg.begin(), msg.end());
    buf.resize(msg.size() + 15);
    int len = static_cast<int>(msg.size());
    EXPECT_EQ(sip_crypto_encrypt(nullptr, nullptr, buf.data(), &len, static_cast<int>(buf.size()), index), 0);
    return std::string(buf.data(), static_cast<size_t>(len));
}

// Opens a copy NUL-terminated the way the transport receives it. A refused datagram comes back as
// an empty string, and plain text comes back as it is.
std::string Open(std::string dgram) {
    dgram.push_back('\0');
    const int len = SipCipherOpenDatagram(dgram.data(), static_cast<int>(dgram.size()) - 1);
    return len < 0 ? std::string() : std::string(dgram.data(), static_cast<size_t>(len));
}

class CipherTransport : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sipcipher-transport-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Written into the new directory, which becomes the working directory next, because the
        // count check below expects SipCipherInit to read its file from there.
        std::ofstream(dir_ / "tebrix_crypto.conf") << "# the PBX's second key\n7 c1 transport-key-7\n";
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);

        ASSERT_EQ(pjsua_create(), PJ_SUCCESS);
        // The table is reset before init, so the expected count of 2 is the index-0 entry plus the
        // file's single entry.
        sip_crypto_reset_table();
        SipCipherInit();
        ASSERT_EQ(sip_crypto_count, 2) << "the configuration file in the current directory is read";

        pjsua_config cfg;
        pjsua_config_default(&cfg);
        // One worker thread polls the transport and runs the timers, so transaction callbacks
        // arrive from it while the test thread blocks in Wait or Receive.
        cfg.thread_cnt = 1;
        pjsua_logging_config log_cfg;
        pjsua_logging_config_default(&log_cfg);
        log_cfg.console_level = 2;
        pjsua_media_config media_cfg;
        pjsua_media_config_default(&media_cfg);
        // With T1 at 100 ms an unanswered request is retransmitted quickly, and the first test
        // reads that retransmission as its second datagram.
        pjsip_cfg()->tsx.t1 = 100; // quick retransmissions
        ASSERT_EQ(pjsua_init(&cfg, &log_cfg, &media_cfg), PJ_SUCCESS);

        pjsua_transport_config tp_cfg;
        pjsua_transport_config_default(&tp_cfg);
        tp_cfg.port = 0;
        ASSERT_EQ(CreateCipherUdpTransport(&tp_cfg, &tp_id_), PJ_SUCCESS);
        pjsua_transport_info info;
        ASSERT_EQ(pjsua_transport_get_info(tp_id_, &info), PJ_SUCCESS);
        port_ = pj_sockaddr_get_port(&info.local_addr);
        ASSERT_EQ(pjsua_start(), PJ_SUCCESS);
        pjsua_set_null_snd_dev();
        g_dropped = 0;
        // Counts every datagram the transport manager reports as dropped. Tests expect 0, which
        // shows that broken datagrams were refused before they reached it.
        pjsip_tpmgr_set_drop_data_cb(pjsip_endpt_get_tpmgr(pjsua_get_pjsip_endpt()), &CountDropped);

        peer_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(peer_, 0);
        sockaddr_in addr = Loopback(0);
        ASSERT_EQ(bind(peer_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        getsockname(peer_, reinterpret_cast<sockaddr*>(&addr), &len);
        peer_port_ = ntohs(addr.sin_port);
        // A 10-second receive timeout turns a missing datagram into an empty string from Receive
        // instead of a hang.
        timeval timeout{10, 0};
        setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void TearDown() override {
        // The references SendRequest took are released before pjsua_destroy, while the endpoint
        // that made them still exists.
        for (pjsip_tx_data* tdata : kept_)
            pjsip_tx_data_dec_ref(tdata);
        pjsua_destroy();
        if (peer_ >= 0)
            close(peer_);
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    static sockaddr_in Loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }

    // An OPTIONS request to the peer, not sent yet (nullptr when the stack
    // cannot make one).
    pjsip_tx_data* NewRequest() const {
        // Used as both request URI and To, so the stack sends to the peer socket's port.
        const std::string target_text = "sip:peer@127.0.0.1:" + std::to_string(peer_port_);
        pj_str_t target = pj_str(const_cast<char*>(target_text.c_str()));
        pj_str_t from = pj_str(const_cast<char*>("<sip:phone@127.0.0.1>"));
        pjsip_tx_data* tdata = nullptr;
        EXPECT_EQ(pjsip_endpt_create_request(pjsua_get_pjsip_endpt(), pjsip_get_options_method(), &target,
                                             &from, &target, nullptr, nullptr, -1, nullptr, &tdata),
                  PJ_SUCCESS);
        return tdata;
    }

    // Sends an OPTIONS request through the stack's transaction layer; its
    // tdata is kept so the test can read the printed message.
    pjsip_tx_data* SendRequest(Outcome* outcome) {
        pjsip_tx_data* tdata = NewRequest();
        // An extra reference keeps the tx data, and so its printed buffer, alive after the
        // transaction ends. TearDown releases it.
        pjsip_tx_data_add_ref(tdata);
        kept_.push_back(tdata);
        EXPECT_EQ(pjsip_endpt_send_request(pjsua_get_pjsip_endpt(), tdata, -1, outcome, &Outcome::OnTsxDone),
                  PJ_SUCCESS);
        return tdata;
    }

    std::string Receive() {
        std::vector<char> buf(65536);
        const ssize_t got = recv(peer_, buf.data(), buf.size(), 0);
        return got < 0 ? std::string() : std::string(buf.data(), static_cast<size_t>(got));
    }

    void SendToStack(const std::string& bytes) {
        const sockaddr_in to = Loopback(port_);
        ASSERT_EQ(
            sendto(peer_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(bytes.size()));
    }

    std::string OptionsFromPeer() const {
        // The Via names the peer's port, so the stack's answer goes back to the peer socket.
        return "OPTIONS sip:phone@127.0.0.1:" + std::to_string(port_) +
               " SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" +
               std::to_string(peer_port_) +
               ";branch=z9hG4bKpeer1\r\n"
               "Max-Forwards: 70\r\n"
               "From: <sip:pbx@127.0.0.1>;tag=pbx1\r\n"
               "To: <sip:phone@127.0.0.1>\r\n"
               "Call-ID: options-from-peer\r\n"
               "CSeq: 1 OPTIONS\r\n"
               "Content-Length: 0\r\n\r\n";
    }

    fs::path dir_;
    fs::path old_cwd_;
    pjsua_transport_id tp_id_ = -1;
    int port_ = 0;
    int peer_ = -1;
    int peer_port_ = 0;
    std::vector<pjsip_tx_data*> kept_;
};

TEST_F(CipherTransport, RequestLeavesMarkedAndRetransmitsTheSameBytes) {
    Outcome outcome;
    pjsip_tx_data* tdata = SendRequest(&outcome);
    const std::string first = Receive();
    const std::string printed(tdata->buf.start, static_cast<size_t>(tdata->buf.cur - tdata->buf.start));

    // The datagram must be the printed request plus 14 header bytes carrying index 0, and its body
    // must differ from the printed text.
    ASSERT_EQ(first.size(), printed.size() + 14);
    EXPECT_EQ(first.substr(0, 10), kMarker);
    EXPECT_EQ(first.substr(10, 4), std::string(4, '\0'));
    EXPECT_NE(first.substr(14), printed);
    EXPECT_EQ(Open(first), printed) << "deciphers to the printed request";
    // The printed request in tdata still starts with its plain start line, so ciphering did not
    // overwrite the stack's buffer.
    EXPECT_EQ(printed.rfind("OPTIONS sip:peer@127.0.0.1:", 0), 0u) << "the message buffer stays plain";

    // No response has been sent yet, so the next datagram is the retransmission that T1 triggers.
    const std::string second = Receive();
    EXPECT_EQ(second, first) << "a retransmission is byte-identical";

    SendToStack(Seal(ResponseTo(printed, 200, "OK"), 0));
    EXPECT_EQ(outcome.Wait(), 200);
}

TEST_F(CipherTransport, RepliesInEveryFormReachTheStack) {
    struct Form {
        const char* name;
        bool marked;
        int32_t index;
    };
    // Each form uses a fresh request and transaction. A reply sealed with index 0, one sealed with
    // the file's index 7, and an unsealed reply must all be matched.
    for (const Form form : {Form{"marked, index 0", true, 0},
                            Form{"marked, index from the file", true, kFileIndex}, Form{"plain", false, 0}}) {
        SCOPED_TRACE(form.name);
        Outcome outcome;
        SendRequest(&outcome);
        const std::string request = Open(Receive());
        ASSERT_FALSE(request.empty());
        const std::string reply = ResponseTo(request, 486, "Busy Here");
        SendToStack(form.marked ? Seal(reply, form.index) : reply);
        EXPECT_EQ(outcome.Wait(), 486);
    }
    EXPECT_EQ(g_dropped, 0);
}

TEST_F(CipherTransport, BrokenMarkedDatagramsAreDroppedBeforeTheStack) {
    Outcome outcome;
    SendRequest(&outcome);
    const std::string request = Open(Receive());
    ASSERT_FALSE(request.empty());
    const std::string ok = ResponseTo(request, 200, "OK");

    std::string unknown_index = Seal(ok, 0);
    // Byte 13 is the last index byte, so the index becomes 99, which has no entry.
    unknown_index[13] = 99;
    SendToStack(kMarker + std::string("\0\0", 2)); // no whole index
    SendToStack(kMarker + std::string(4, '\0'));   // header only, nothing to parse
    SendToStack(unknown_index);
    SendToStack(Seal(ResponseTo(request, 603, "Decline"), 0));

    // The three broken datagrams produced no response. The 603 sealed with index 0 is the first
    // one the transaction saw.
    EXPECT_EQ(outcome.Wait(), 603) << "only the last datagram was a response the stack saw";
    EXPECT_EQ(g_dropped, 0) << "the dropped datagrams never reached the transport manager";
}

TEST_F(CipherTransport, RequestsInEveryFormAreAnsweredMarked) {
    // A request sealed with index 0, one sealed with index 7 and a plain one must each get an
    // answer that starts with the marker and opens to a 200.
    for (const std::string& form :
         {Seal(OptionsFromPeer(), 0), Seal(OptionsFromPeer(), kFileIndex), OptionsFromPeer()}) {
        SendToStack(form);
        const std::string answer = Receive();
        ASSERT_EQ(answer.substr(0, 10), kMarker);
        EXPECT_EQ(Open(answer).rfind("SIP/2.0 200 OK\r\n", 0), 0u) << Open(answer);
    }
}

TEST_F(CipherTransport, KeepAliveLeavesPlain) {
    const sockaddr_in to = Loopback(peer_port_);
    // Raw bytes are sent outside the transaction layer, and the keep-alive CRLF must reach the
    // peer as just those 2 bytes, with no header.
    ASSERT_EQ(pjsip_tpmgr_send_raw(pjsip_endpt_get_tpmgr(pjsua_get_pjsip_endpt()), PJSIP_TRANSPORT_UDP,
                                   nullptr, nullptr, "\r\n", 2, &to, sizeof to, nullptr, nullptr),
              PJ_SUCCESS);
    EXPECT_EQ(Receive(), "\r\n");
}

TEST_F(CipherTransport, PortInUseIsReportedAsSuch) {
    pjsua_transport_config tp_cfg;
    pjsua_transport_config_default(&tp_cfg);
    tp_cfg.port = static_cast<unsigned>(port_);
    pjsua_transport_id second = -1;
    // Binding the port the first transport holds fails with the OS error wrapped as a pj status.
    EXPECT_EQ(CreateCipherUdpTransport(&tp_cfg, &second), PJ_STATUS_FROM_OS(EADDRINUSE));
}

TEST_F(CipherTransport, MessageLeavingNoRoomForTheHeaderIsNotSent) {
    pjsip_endpoint* endpt = pjsua_get_pjsip_endpt();
    pjsip_tx_data* tdata = NewRequest();
    ASSERT_NE(tdata, nullptr);
    // A body sized so the printed request is 10 bytes short of the buffer:
    // it fits, but not with the 14-byte header and its NUL.
    pj_str_t type = pj_str(const_cast<char*>("text"));
    pj_str_t subtype = pj_str(const_cast<char*>("plain"));
    std::string body(1500, 'b');
    const auto print_with_body = [&] {
        pjsip_tx_data_invalidate_msg(tdata);
        pj_str_t text = pj_str(body.data());
        tdata->msg->body = pjsip_msg_body_create(tdata->pool, &type, &subtype, &text);
        EXPECT_EQ(pjsip_tx_data_encode(tdata), PJ_SUCCESS);
        return static_cast<int>(tdata->buf.cur - tdata->buf.start);
    };
    // The call runs before the resize, so the shortfall is measured with the 1500-byte body. A
    // print of L bytes grows the body by PJSIP_MAX_PKT_LEN - 10 - L bytes.
    body.resize(body.size() + static_cast<size_t>(PJSIP_MAX_PKT_LEN - 10 - print_with_body()), 'b');
    ASSERT_EQ(print_with_body(), PJSIP_MAX_PKT_LEN - 10);

    const sockaddr_in to = Loopback(peer_port_);
    pjsip_transport* transport = nullptr;
    ASSERT_EQ(pjsip_tpmgr_acquire_transport(pjsip_endpt_get_tpmgr(endpt), PJSIP_TRANSPORT_UDP, &to, sizeof to,
                                            nullptr, &transport),
              PJ_SUCCESS);
    // Sent directly on the transport rather than through a transaction. The 10 spare bytes cannot
    // hold the 14-byte header and the NUL, so the send must fail with PJSIP_EMSGTOOLONG.
    EXPECT_EQ(pjsip_transport_send(transport, tdata, &to, sizeof to, nullptr, nullptr), PJSIP_EMSGTOOLONG);
    pjsip_transport_dec_ref(transport);
    pjsip_tx_data_dec_ref(tdata);
}

TEST_F(CipherTransport, MessageThatCannotBeEncipheredIsNotSentPlain) {
    pjsip_endpoint* endpt = pjsua_get_pjsip_endpt();
    pjsip_tx_data* tdata = NewRequest();
    ASSERT_NE(tdata, nullptr);
    ASSERT_EQ(pjsip_tx_data_encode(tdata), PJ_SUCCESS);
    const sockaddr_in to = Loopback(peer_port_);
    pjsip_transport* transport = nullptr;
    ASSERT_EQ(pjsip_tpmgr_acquire_transport(pjsip_endpt_get_tpmgr(endpt), PJSIP_TRANSPORT_UDP, &to, sizeof to,
                                            nullptr, &transport),
              PJ_SUCCESS);

    // The table loses the entry of index 0, so the seal fails.
    const int entries = sip_crypto_count;
    // With no entries, index 0 is not found and the seal fails. Only the count is changed, and the
    // saved value is put back right after the send.
    sip_crypto_count = 0;
    pj_status_t status;
    bool logged;
    {
        // The capture lives only for the send, so pjlib's normal writer is back before the
        // expectations run.
        LogCapture log;
        status = pjsip_transport_send(transport, tdata, &to, sizeof to, nullptr, nullptr);
        logged = log.Contains("could not be enciphered");
    }
    sip_crypto_count = entries;
    EXPECT_NE(status, PJ_SUCCESS);
    EXPECT_NE(status, PJ_EPENDING);
    EXPECT_TRUE(logged);
    // Shortens the receive timeout to 300 ms so that waiting for the expected silence does not
    // take the full 10 seconds.
    timeval brief{0, 300000};
    setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    EXPECT_EQ(Receive(), "") << "nothing leaves, plain or otherwise";
    pjsip_transport_dec_ref(transport);
    pjsip_tx_data_dec_ref(tdata);
}

} // namespace
