/*
 * Checks the datagram form of the cipher. Sealing a SIP message writes a 10-byte marker, a 4-byte
 * big-endian table index and the ciphered message into the caller's buffer. Opening a received
 * datagram undoes that, passes unmarked text through unchanged, or refuses the datagram. The
 * fixture rebuilds the key table before each test, so every test sees the index-0 entry from init
 * plus one c1 entry. C0 computes the index-0 body on its own, so the expected bytes come from
 * outside the seal.
 */
#include "sip_cipher_datagram.h"
#include "sip_crypto_ciphers.h"
#include "sip_crypto_packet.h"
#include "sip_crypto_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kMarker = "f8d4c86f20";
// 67 bytes, not a multiple of 4, so the plain tail checked below is 67 mod 4 = 3 bytes long.
const std::string kRequest = "OPTIONS sip:pbx.example SIP/2.0\r\nCall-ID: 42\r\nContent-Length: 0\r\n\r\n";

// Sets up the table with the built-in entry and one c1 entry of a large
// index, so that the index bytes show their order.
class Datagram : public testing::Test {
protected:
    // The distinct bytes 01 02 03 04 make any reversal of byte order visible in the header.
    static constexpr int32_t kFileIndex = 0x01020304;
    void SetUp() override {
        // Reset first so that entries added by an earlier test do not remain. The tests rely on
        // init with nullptr to provide the index-0 entry they seal with by default.
        sip_crypto_reset_table();
        sip_crypto_init(nullptr);
        ASSERT_EQ(sip_crypto_add_entry(kFileIndex, "1", "from-the-file"), 0);
    }
};

// Takes the text by value and ciphers that copy in place with the c0 routine and the key the tests
// expect index 0 to use. The length it may write back is ignored, so the result keeps the input's
// size.
std::string C0(std::string text) {
    int len = static_cast<int>(text.size());
    c0_crypt_inplace(text.data(), &len, "a4c2e91");
    return text;
}

TEST_F(Datagram, EncipheringInPlaceBuildsMarkerIndexAndBody) {
    const int n = static_cast<int>(kRequest.size());
    // 15 spare bytes: 14 for the header and 1 for the NUL. The 'X' filler shows that the NUL after
    // the datagram is written by the call.
    std::vector<char> buf(static_cast<size_t>(n) + 15, 'X');
    std::memcpy(buf.data(), kRequest.data(), kRequest.size());
    int len = n;
    // Null output pointers select the in-place form. The capacity is the whole vector, and index 0
    // is used.
    ASSERT_EQ(sip_crypto_encrypt(nullptr, nullptr, buf.data(), &len, static_cast<int>(buf.size()), 0), 0);
    ASSERT_EQ(len, n + 14);
    const std::string dgram(buf.data(), static_cast<size_t>(len));
    EXPECT_EQ(dgram.substr(0, 10), kMarker);
    EXPECT_EQ(dgram.substr(10, 4), std::string(4, '\0'));
    EXPECT_EQ(dgram.substr(14), C0(kRequest));
    // The last (n mod 4) bytes are those of the plain message.
    const size_t tail = kRequest.size() % 4;
    EXPECT_EQ(dgram.substr(dgram.size() - tail), kRequest.substr(kRequest.size() - tail));
    EXPECT_EQ(buf[static_cast<size_t>(len)], '\0');
}

TEST_F(Datagram, CopyingAndInPlaceGiveTheSameBytes) {
    std::string msg = kRequest;
    int msg_len = static_cast<int>(msg.size());
    std::vector<char> out(msg.size() + 15, 'X');
    // Zeroed so that the check below proves the call wrote the length.
    int out_len = 0;
    ASSERT_EQ(sip_crypto_encrypt(out.data(), &out_len, msg.data(), &msg_len, static_cast<int>(out.size()), 0),
              0);
    EXPECT_EQ(msg, kRequest) << "the copying form must leave the message alone";
    // The seal helper must return the same length for the same message and capacity.
    EXPECT_EQ(SipCipherSealMessage(kRequest.data(), static_cast<int>(kRequest.size()), out.data(),
                                   static_cast<int>(out.size())),
              out_len);

    std::vector<char> inplace(kRequest.begin(), kRequest.end());
    inplace.resize(kRequest.size() + 15);
    int len = static_cast<int>(kRequest.size());
    ASSERT_EQ(sip_crypto_encrypt(nullptr, nullptr, inplace.data(), &len, static_cast<int>(inplace.size()), 0),
              0);
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(out_len)),
              std::string(inplace.data(), static_cast<size_t>(len)));
}

TEST_F(Datagram, IndexIsBigEndianAndSelectsTheEntrysCipher) {
    std::vector<char> buf(kRequest.begin(), kRequest.end());
    buf.resize(kRequest.size() + 15);
    int len = static_cast<int>(kRequest.size());
    ASSERT_EQ(
        sip_crypto_encrypt(nullptr, nullptr, buf.data(), &len, static_cast<int>(buf.size()), kFileIndex), 0);
    // Bytes 10 to 13 must hold 01 02 03 04 in that order, that is, big-endian.
    EXPECT_EQ(std::string(buf.data() + 10, 4), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(sip_crypto_datagram_index(buf.data()), kFileIndex);

    // Opening deciphers with the entry the index names and returns the plain length. Reading the
    // buffer as a C string then shows that a NUL follows the message.
    ASSERT_EQ(SipCipherOpenDatagram(buf.data(), len), static_cast<int>(kRequest.size()));
    EXPECT_EQ(std::string(buf.data()), kRequest);
}

TEST_F(Datagram, RefusalsChangeNothing) {
    std::vector<char> buf(kRequest.begin(), kRequest.end());
    buf.resize(kRequest.size() + 15);
    const std::vector<char> before = buf;
    // Capacity 82 is exactly 67 + 14 + 1. The second call offers 81, enough for the header but not
    // for the NUL.
    int len = static_cast<int>(kRequest.size());
    // No entry for the index.
    EXPECT_EQ(sip_crypto_encrypt(nullptr, nullptr, buf.data(), &len, static_cast<int>(buf.size()), 5), -1);
    // No room for the header and the NUL.
    EXPECT_EQ(sip_crypto_encrypt(nullptr, nullptr, buf.data(), &len, static_cast<int>(buf.size()) - 1, 0),
              -1);
    EXPECT_EQ(sip_crypto_encrypt(nullptr, nullptr, nullptr, &len, 100, 0), -1);
    EXPECT_EQ(len, static_cast<int>(kRequest.size()));
    EXPECT_EQ(buf, before);
}

TEST_F(Datagram, MarkerCheck) {
    // A marker alone counts even with no index after it. An upper-case spelling, a 9-character
    // prefix, plain SIP and the empty string do not.
    const std::vector<std::pair<std::string, int>> cases = {
        {kMarker + std::string(4, '\0') + "x", 1},
        {kMarker, 1},
        {"F8D4C86F20" + std::string(4, '\0'), 0},
        {"f8d4c86f2", 0},
        {"SIP/2.0 200 OK\r\n", 0},
        {"", 0},
    };
    for (const auto& [text, marked] : cases)
        EXPECT_EQ(sip_crypto_has_marker(text.c_str()), marked) << text;
    EXPECT_EQ(sip_crypto_has_marker(nullptr), 0);
}

// A received datagram of the given bytes, NUL-terminated as the transport
// hands it over.
struct Received {
    // Open passes the length without the trailing NUL, and Text strips it again.
    explicit Received(const std::string& bytes) : buf(bytes.begin(), bytes.end()) { buf.push_back('\0'); }
    int Open() { return SipCipherOpenDatagram(buf.data(), static_cast<int>(buf.size()) - 1); }
    std::string Text() const { return std::string(buf.data(), buf.size() - 1); }
    std::vector<char> buf;
};

TEST_F(Datagram, ReceivedDatagramsAreOpenedPassedOrDropped) {
    const std::string index0(4, '\0');
    // Read as a big-endian signed 32-bit value this is -7, an index with no entry.
    const std::string unknown("\xff\xff\xff\xf9", 4); // -7
    struct Case {
        const char* name;
        std::string bytes;
        int result;       // length to parse, -1 to drop
        std::string text; // the buffer afterwards, from its start
    };
    // Each text is compared only as a prefix of the buffer afterwards, so the empty text of the
    // header-only case leaves that buffer unchecked.
    const std::vector<Case> cases = {
        {"plain SIP passes unchanged", kRequest, static_cast<int>(kRequest.size()), kRequest},
        {"upper-case marker is plain", "F8D4C86F20" + index0 + kRequest,
         static_cast<int>(kRequest.size()) + 14, "F8D4C86F20" + index0 + kRequest},
        {"index 0 deciphered, 14 bytes shorter", kMarker + index0 + C0(kRequest),
         static_cast<int>(kRequest.size()), kRequest},
        {"unknown index dropped, buffer unchanged", kMarker + unknown + C0(kRequest), -1,
         kMarker + unknown + C0(kRequest)},
        {"exactly the header: nothing to parse", kMarker + index0, -1, ""},
        {"marker without a whole index dropped", kMarker + std::string(2, '\0'), -1,
         kMarker + std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received r(c.bytes);
        EXPECT_EQ(r.Open(), c.result);
        EXPECT_EQ(r.Text().substr(0, c.text.size()), c.text);
    }
}

TEST_F(Datagram, DecipheringIntoABufferLeavesTheDatagram) {
    const std::string dgram = kMarker + std::string(4, '\0') + C0(kRequest);
    std::string in = dgram;
    int in_len = static_cast<int>(in.size());
    // Room for exactly the 67 bytes and the NUL. One byte less is refused below.
    std::vector<char> out(kRequest.size() + 1, 'X');
    int out_len = 0;
    ASSERT_EQ(sip_crypto_decrypt(out.data(), &out_len, in.data(), &in_len, static_cast<int>(out.size())), 0);
    EXPECT_EQ(out_len, static_cast<int>(kRequest.size()));
    EXPECT_EQ(std::string(out.data()), kRequest);
    EXPECT_EQ(in, dgram);
    // An output without room for the message and its NUL is refused.
    EXPECT_EQ(sip_crypto_decrypt(out.data(), &out_len, in.data(), &in_len, static_cast<int>(out.size()) - 1),
              -1);
}

} // namespace
