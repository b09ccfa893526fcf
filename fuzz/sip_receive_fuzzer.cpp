// Feeds arbitrary datagrams to the SIP receive path: the cipher's datagram
// step, then pjsip's parser over whatever it leaves.

#include "sip_cipher_datagram.h"
#include "sip_crypto_table.h"

#include <pjlib.h>
#include <pjsip.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct ReceivePath {
    ReceivePath() {
        pj_log_set_level(0);
        pj_init();
        pjlib_util_init();
        pj_caching_pool_init(&cache, nullptr, 0);
        pjsip_endpt_create(&cache.factory, "fuzz", &endpt); // sets up the parser
        pool = pj_pool_create(&cache.factory, "fuzz", 8000, 8000, nullptr);
        sip_crypto_init(nullptr);
        // One entry of each cipher besides the built-in one.
        sip_crypto_add_entry(7, "1", "fuzzing-c1-key");
        sip_crypto_add_entry(0x01020304, "0", "5eed");
    }
    pj_caching_pool cache;
    pjsip_endpoint* endpt = nullptr;
    pj_pool_t* pool = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReceivePath path;
    if (size > PJSIP_MAX_PKT_LEN)
        return 0;
    // Exactly the datagram and the NUL the transport puts after it, in a heap
    // block of its own. The cipher's step is compiled with address checks, so
    // a read of its own past the received bytes is caught. pjproject is not
    // instrumented: of the parser's reads only those made through the C
    // library calls the sanitizer intercepts (memcpy, strlen, ...) are
    // checked; for the rest the fuzzer finds crashes and hangs only, and its
    // coverage is the cipher's alone.
    std::unique_ptr<char[]> buf(new char[size + 1]);
    std::memcpy(buf.get(), data, size);
    buf[size] = '\0';
    const int len = SipCipherOpenDatagram(buf.get(), static_cast<int>(size));
    if (len > 0) {
        pj_pool_reset(path.pool);
        pjsip_parser_err_report errors;
        pj_list_init(&errors);
        pjsip_parse_msg(path.pool, buf.get(), static_cast<pj_size_t>(len), &errors);
    }
    return 0;
}
