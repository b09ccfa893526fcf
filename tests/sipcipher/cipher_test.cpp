/*
 * Checks the c0 and c1 SIP ciphers through their in-place and copying forms. It compares outputs
 * with bytes worked out by hand, runs round trips for every length from 0 to 40, and checks that
 * the copying forms match the in-place ones without writing past the input. Further tests cover
 * the keys c1 refuses and the lines c1 logs. LogCapture collects the log, so tests can look for
 * expected lines and for the absence of keys and message text.
 */
#include "log_capture.h"
#include "sip_crypto_ciphers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

using InPlace = int (*)(char*, int*, const char*);
using Copying = int (*)(char*, int*, const char*, const int*, const char*);

// Takes data by value so the caller's bytes stay untouched. It uses EXPECT rather than ASSERT so
// that a failing call still returns the buffer for comparison, and it checks that the in-place
// form keeps the length.
Bytes RunInPlace(InPlace op, Bytes data, const char* key) {
    int len = static_cast<int>(data.size());
    EXPECT_EQ(op(reinterpret_cast<char*>(data.data()), &len, key), 0);
    EXPECT_EQ(len, static_cast<int>(data.size()));
    return data;
}

// expected is the whole message after op, tail included.
struct CipherCase {
    const char* name;
    InPlace op;
    const char* key;
    Bytes input;
    Bytes expected;
};

// Expected bytes worked out by hand from the pad rules: c0 pads each group of
// four with bits 8-15, 0-7, 24-31, 16-23 of the key value; c1 with the
// exclusive-or of the key's two halves.
const std::vector<CipherCase> kCases = {
    {"c0 built-in key, 7 bytes: last 3 plain",
     c0_crypt_inplace,
     "a4c2e91",
     FromText("SIP/2.0"),
     {0x7d, 0xd8, 0x5a, 0x63, '2', '.', '0'}},
    {"c0 byte order of the pad",
     c0_crypt_inplace,
     "12345678",
     Bytes(8, 0),
     {0x56, 0x78, 0x12, 0x34, 0x56, 0x78, 0x12, 0x34}},
    {"c0 reads at most eight hex digits",
     c0_crypt_inplace,
     "123456789",
     Bytes(4, 0),
     {0x56, 0x78, 0x12, 0x34}},
    {"c0 key with trailing non-hex characters",
     c0_crypt_inplace,
     "1fzz",
     Bytes(4, 0),
     {0x00, 0x1f, 0x00, 0x00}},
    {"c0 key without hex digits changes nothing", c0_crypt_inplace, "zz", FromText("INVITE"),
     FromText("INVITE")},
    {"c0 fewer than four bytes unchanged", c0_crypt_inplace, "a4c2e91", FromText("SIP"), FromText("SIP")},
    {"c0 empty message", c0_crypt_inplace, "a4c2e91", {}, {}},
    {"c1 pad is k1 xor k2, tail plain",
     c1_encrypt_inplace,
     "abcd",
     Bytes(5, 0),
     {0x02, 0x06, 0x02, 0x06, 0x00}},
    {"c1 odd key ignores its last character",
     c1_encrypt_inplace,
     "abcde",
     Bytes(5, 0),
     {0x02, 0x06, 0x02, 0x06, 0x00}},
    {"c1 equal halves change nothing", c1_decrypt_inplace, "abab", FromText("REGISTER"),
     FromText("REGISTER")},
    {"c1 message shorter than a block unchanged", c1_encrypt_inplace, "abcdefgh", FromText("SIP"),
     FromText("SIP")},
    {"c1 zero bytes do not stop it", c1_decrypt_inplace, "abcd", {'A', 0, 0, 'B'}, {'A' ^ 2, 6, 2, 'B' ^ 6}},
    {"c0 zero bytes do not stop it",
     c0_crypt_inplace,
     "12345678",
     {0, 'x', 0, 0, 0, 0, 0, 0},
     {0x56, 'x' ^ 0x78, 0x12, 0x34, 0x56, 0x78, 0x12, 0x34}},
};

// Worked example: the c1 key "abcd" splits into "ab" and "cd". The pad is 'a'^'c' = 0x02 and
// 'b'^'d' = 0x06, applied to each whole two-byte block, so five zero bytes become 02 06 02 06 00.
// For c0, the key read as 0x12345678 gives the pad 56 78 12 34.
TEST(Ciphers, TransformKnownBytes) {
    for (const CipherCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunInPlace(c.op, c.input, c.key), c.expected);
    }
}

// c0 appears in both directions because a single function serves both ways. The c1 keys include
// the shortest length c1 accepts (2) and the longest (32).
struct CipherPair {
    const char* name;
    InPlace encrypt_inplace;
    InPlace decrypt_inplace;
    Copying encrypt_copy;
    Copying decrypt_copy;
    const char* key;
};

const std::vector<CipherPair> kPairs = {
    {"c0", c0_crypt_inplace, c0_crypt_inplace, c0_crypt_copy, c0_crypt_copy, "a4c2e91"},
    {"c1 short key", c1_encrypt_inplace, c1_decrypt_inplace, c1_encrypt_copy, c1_decrypt_copy, "k9"},
    {"c1 odd key", c1_encrypt_inplace, c1_decrypt_inplace, c1_encrypt_copy, c1_decrypt_copy, "tebrix-7"},
    {"c1 longest key", c1_encrypt_inplace, c1_decrypt_inplace, c1_encrypt_copy, c1_decrypt_copy,
     "0123456789abcdefghijklmnopqrstuv"},
};

// Because 37 and 256 share no factor, the bytes never repeat within the tested lengths, and only
// index 0 is zero.
Bytes Message(int len) {
    Bytes data(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        data[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 37 % 256); // zero bytes included
    return data;
}

// Lengths 0 to 40 cover several whole blocks and every tail length for each key. The third check
// expects that enciphering twice also gives back the plain text.
TEST(Ciphers, DecipheringUndoesEnciphering) {
    for (const CipherPair& p : kPairs) {
        for (int len = 0; len <= 40; ++len) {
            SCOPED_TRACE(std::string(p.name) + " length " + std::to_string(len));
            const Bytes plain = Message(len);
            const Bytes sealed = RunInPlace(p.encrypt_inplace, plain, p.key);
            EXPECT_EQ(RunInPlace(p.decrypt_inplace, sealed, p.key), plain);
            EXPECT_EQ(RunInPlace(p.encrypt_inplace, sealed, p.key), plain);
        }
    }
}

TEST(Ciphers, CopyingFormsMatchInPlaceIncludingTail) {
    for (const CipherPair& p : kPairs) {
        for (int len = 0; len <= 40; ++len) {
            SCOPED_TRACE(std::string(p.name) + " length " + std::to_string(len));
            const Bytes plain = Message(len);
            for (auto [inplace, copying] : {std::pair{p.encrypt_inplace, p.encrypt_copy},
                                            std::pair{p.decrypt_inplace, p.decrypt_copy}}) {
                // The extra byte, filled with 0xEE, is a sentinel: any write past len changes it.
                // out_len starts at -1 to prove that the call sets it.
                Bytes out(plain.size() + 1, 0xEE);
                int out_len = -1;
                const int in_len = len;
                ASSERT_EQ(copying(reinterpret_cast<char*>(out.data()), &out_len,
                                  reinterpret_cast<const char*>(plain.data()), &in_len, p.key),
                          0);
                EXPECT_EQ(out_len, len);
                EXPECT_EQ(out.back(), 0xEE) << "wrote past the input length";
                out.pop_back();
                EXPECT_EQ(out, RunInPlace(inplace, plain, p.key));
            }
        }
    }
}

// out_len and out are given values the cipher would not produce, so the test can show that a
// refused key writes nothing; each refusal must also log its reason.
TEST(Ciphers, C1CopyRefusesKeysShorterThanTwo) {
    for (const char* key : {"", "k"}) {
        for (Copying op : {c1_encrypt_copy, c1_decrypt_copy}) {
            LogCapture log;
            const Bytes plain = FromText("SIP/2.0 200 OK");
            Bytes out(plain.size(), 0xEE);
            int out_len = 77;
            const int in_len = static_cast<int>(plain.size());
            EXPECT_EQ(op(reinterpret_cast<char*>(out.data()), &out_len,
                         reinterpret_cast<const char*>(plain.data()), &in_len, key),
                      -1);
            EXPECT_EQ(out_len, 77);
            EXPECT_EQ(out, Bytes(plain.size(), 0xEE));
            EXPECT_TRUE(log.Contains("c1 key too short\n")) << log.All();
        }
    }
}

// The in-place forms refuse key lengths 0, 1 and 33 with -1 and leave the message as it was.
TEST(Ciphers, C1InPlaceLeavesDataAloneForKeysItCannotSplit) {
    const std::string too_long(33, 'k');
    for (const char* key : {"", "k", too_long.c_str()}) {
        for (InPlace op : {c1_encrypt_inplace, c1_decrypt_inplace}) {
            Bytes data = FromText("OPTIONS sip:a@b SIP/2.0");
            int len = static_cast<int>(data.size());
            EXPECT_EQ(op(reinterpret_cast<char*>(data.data()), &len, key), -1);
            EXPECT_EQ(data, FromText("OPTIONS sip:a@b SIP/2.0"));
        }
    }
}

// Worked numbers: a 14-character key gives two 7-byte subkeys. The 36-byte message holds 5 whole
// 7-byte blocks, which is the logged cycle count. The log must carry these lengths and the k1/k2
// labels, but not either key half and not the message words.
TEST(Ciphers, C1LogsLengthsButNeverKeyOrData) {
    LogCapture log;
    Bytes data = FromText("REGISTER sip:pbx SIP/2.0 secret-body");
    int len = static_cast<int>(data.size());
    ASSERT_EQ(c1_encrypt_inplace(reinterpret_cast<char*>(data.data()), &len, "HalfOneHalfTwo"), 0);
    Bytes out(data.size());
    int out_len = 0;
    ASSERT_EQ(c1_decrypt_copy(reinterpret_cast<char*>(out.data()), &out_len,
                              reinterpret_cast<const char*>(data.data()), &len, "HalfOneHalfTwo"),
              0);
    const std::string all = log.All();
    EXPECT_NE(all.find("korvel crypto"), std::string::npos);
    for (const char* expected :
         {"key length is 14\n", "subkey length is 7\n", "cycle number is 5\n", "encrypted data len is 36\n",
          "decrypted data len is 36\n", "k1 is ", "k2 is "})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " missing in\n" << all;
    for (const char* secret : {"HalfOne", "HalfTwo", "REGISTER", "secret-body"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked into\n" << all;
}

} // namespace
