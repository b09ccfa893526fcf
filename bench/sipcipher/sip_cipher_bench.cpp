// The cipher's cost per 1 KB SIP message next to pjsip's own printing and
// parsing of the same message. Compare the per-iteration times:
//   cipher / print  and  cipher / parse.

#include "sip_cipher_datagram.h"
#include "sip_crypto_table.h"

#include <benchmark/benchmark.h>
#include <pjlib.h>
#include <pjsip.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds an INVITE with an SDP body. The Content-Length value is taken from the body's own size,
// so the SDP can be edited without touching the header.
std::string InviteOfAboutOneKilobyte() {
    const std::string sdp = "v=0\r\n"
                            "o=- 3912345678 3912345678 IN IP4 192.168.10.21\r\n"
                            "s=pjmedia\r\n"
                            "c=IN IP4 192.168.10.21\r\n"
                            "t=0 0\r\n"
                            "m=audio 4000 RTP/AVP 104 18 0 8 101\r\n"
                            "a=rtpmap:104 red/8000\r\n"
                            "a=rtpmap:18 G729/8000\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=rtpmap:8 PCMA/8000\r\n"
                            "a=rtpmap:101 telephone-event/8000\r\n"
                            "a=fmtp:101 0-16\r\n"
                            "a=sendrecv\r\n";
    return "INVITE sip:8005@pbx.example.com SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 192.168.10.21:5060;rport;branch=z9hG4bKPj0c5e9a1f2b3c4d5e6f708192a3b4c5d6\r\n"
           "Max-Forwards: 70\r\n"
           "From: \"Desk 21\" <sip:2021@pbx.example.com>;tag=8f1b2c3d4e5f60718293a4b5c6d7e8f9\r\n"
           "To: <sip:8005@pbx.example.com>\r\n"
           "Contact: <sip:2021@192.168.10.21:5060;ob>\r\n"
           "Call-ID: 5b0e2d4c-7f1a-4e3b-9c8d-0a1b2c3d4e5f\r\n"
           "CSeq: 31407 INVITE\r\n"
           "Allow: INVITE, ACK, BYE, CANCEL, OPTIONS, INFO\r\n"
           "User-Agent: qzvphone 2.0.5\r\n"
           "Authorization: Digest username=\"2021\", realm=\"pbx.example.com\", "
           "nonce=\"5f2c8e1a9b7d3f4e6a0c2b8d1e9f7a3c\", uri=\"sip:8005@pbx.example.com\", "
           "response=\"0e1d2c3b4a5968778695a4b3c2d1e0f9\", algorithm=MD5\r\n"
           "Content-Type: application/sdp\r\n"
           "Content-Length: " +
           std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// Setup shared by all four benchmarks: pjlib, a SIP endpoint, a pool, the cipher's init, the
// message text and its parsed form. The constructor's order matters: pj_init and the caching pool
// come before the endpoint and the pools made from it.
struct Stack {
    Stack() {
        pj_log_set_level(0);
        pj_init();
        pjlib_util_init();
        pj_caching_pool_init(&cache, nullptr, 0);
        pjsip_endpt_create(&cache.factory, "bench", &endpt);
        pool = pj_pool_create(&cache.factory, "bench", 16000, 16000, nullptr);
        sip_crypto_init(nullptr);
        text = InviteOfAboutOneKilobyte();
        // Padded with a header to exactly 1024 bytes.
        if (text.size() + 9 > 1024)
            std::abort();
        // The pad header adds 9 bytes of framing ("X-Pad: " and CRLF) plus the fill. For a
        // 900-byte text the fill is 115 bytes, and 900 + 9 + 115 = 1024. The abort above keeps the
        // fill count from going below zero. Inserting before Content-Type keeps the pad among the
        // headers, so Content-Length still matches the body.
        text.insert(text.find("Content-Type"), "X-Pad: " + std::string(1024 - text.size() - 9, 'p') + "\r\n");
        // The parser gets a NUL-terminated copy but a length without the NUL. Moving the vector
        // into `kept` keeps the same heap buffer, so `msg` stays valid.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        pjsip_parser_err_report errors;
        pj_list_init(&errors);
        msg = pjsip_parse_msg(pool, copy.data(), text.size(), &errors);
        kept = std::move(copy); // the parsed message points into it
    }
    pj_caching_pool cache;
    pjsip_endpoint* endpt = nullptr;
    pj_pool_t* pool = nullptr;
    std::string text;
    std::vector<char> kept;
    pjsip_msg* msg = nullptr;
};

// A function-local static, built by whichever benchmark runs first. Its construction happens
// before that benchmark's timed loop.
Stack& TheStack() {
    static Stack stack;
    return stack;
}

// Each benchmark reports the 1024-byte text as bytes processed per iteration, so the four
// throughputs can be compared directly.
void BM_PjsipPrint(benchmark::State& state) {
    Stack& s = TheStack();
    std::vector<char> buf(PJSIP_MAX_PKT_LEN);
    for (auto _ : state) {
        const pj_ssize_t len = pjsip_msg_print(s.msg, buf.data(), buf.size());
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
}

// The pool and the NUL-terminated buffer are made outside the timed loop. Each round's parse
// allocates from the pool, and the pool is reset afterwards.
void BM_PjsipParse(benchmark::State& state) {
    Stack& s = TheStack();
    pj_pool_t* pool = pj_pool_create(&s.cache.factory, "parse", 16000, 16000, nullptr);
    std::vector<char> buf(s.text.begin(), s.text.end());
    buf.push_back('\0');
    for (auto _ : state) {
        pjsip_parser_err_report errors;
        pj_list_init(&errors);
        benchmark::DoNotOptimize(pjsip_parse_msg(pool, buf.data(), s.text.size(), &errors));
        // The reset is inside the loop, so its cost counts in the parse time. Without it the pool
        // would keep growing over all iterations.
        pj_pool_reset(pool);
    }
    pj_pool_release(pool);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
}

// Sending: the printed message enciphered into the datagram.
void BM_CipherSeal(benchmark::State& state) {
    Stack& s = TheStack();
    std::vector<char> out(PJSIP_MAX_PKT_LEN);
    for (auto _ : state) {
        const int len = SipCipherSealMessage(s.text.data(), static_cast<int>(s.text.size()), out.data(),
                                             static_cast<int>(out.size()));
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
}

// Receiving: a marked datagram deciphered in place. Each round first copies
// the sealed datagram back into the receive buffer (about 1 KB of memcpy,
// counted in the time).
void BM_CipherOpen(benchmark::State& state) {
    Stack& s = TheStack();
    std::vector<char> sealed(PJSIP_MAX_PKT_LEN);
    // The message is sealed once, outside the timing. Only opening is measured here.
    const int sealed_len = SipCipherSealMessage(s.text.data(), static_cast<int>(s.text.size()), sealed.data(),
                                                static_cast<int>(sealed.size()));
    std::vector<char> buf(sealed);
    for (auto _ : state) {
        // The sealed bytes, plus the byte after them, are restored each round. Opening deciphers
        // the buffer in place, so without the copy later rounds would work on already-opened text.
        std::copy(sealed.begin(), sealed.begin() + sealed_len + 1, buf.begin());
        benchmark::DoNotOptimize(SipCipherOpenDatagram(buf.data(), sealed_len));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
}

} // namespace

BENCHMARK(BM_PjsipPrint);
BENCHMARK(BM_PjsipParse);
BENCHMARK(BM_CipherSeal);
BENCHMARK(BM_CipherOpen);
BENCHMARK_MAIN();
