/*
 * Implements the two exclusive-or ciphers. Each has in-place and copying entry points that check
 * their arguments and share one apply step. c0 takes a 4-byte pad from the key's hexadecimal
 * value. c1 takes a pad of h = key length / 2 bytes from the two key halves, and logs its
 * parameters with the key text redacted. Only whole groups or blocks are changed; the copying
 * forms copy the remaining tail unchanged.
 */
#include "sip_crypto_ciphers.h"

#include "sip_crypto_log.h"

#include <cstdio>
#include <cstring>

namespace {

// A 32-character key gives halves of 16 bytes, which fit the kHalfText (20) buffers.
constexpr int kC1MinKey = 2;
constexpr int kC1MaxKey = 32;
constexpr int kHalfText = 20;

// Low 16 bits most significant byte first, then the high 16 bits likewise.
void c0_pad(unsigned int v, unsigned char pad[4]) {
    // For example, v = 0x11223344 gives the pad bytes 0x33, 0x44, 0x11, 0x22.
    pad[0] = static_cast<unsigned char>(v >> 8);
    pad[1] = static_cast<unsigned char>(v);
    pad[2] = static_cast<unsigned char>(v >> 24);
    pad[3] = static_cast<unsigned char>(v >> 16);
}

void c0_apply(char* out, const char* in, int len, const char* key) {
    unsigned char pad[4];
    c0_pad(c0_key_value(key), pad);
    // For a 10-byte message, bytes 0-7 are XORed and bytes 8-9 are left; an in-place call needs no
    // tail copy.
    int k = 0;
    for (; k + 4 <= len; k += 4) {
        for (int j = 0; j < 4; ++j)
            out[k + j] = static_cast<char>(static_cast<unsigned char>(in[k + j]) ^ pad[j]);
    }
    if (out != in && len > k)
        std::memmove(out + k, in + k, static_cast<size_t>(len - k));
}

struct C1Pad {
    unsigned char bytes[kHalfText];
    int len; // h, the block length
};

// Splits the key into its halves and logs what the cipher works with; false
// for a key the halves cannot hold.
bool c1_prepare(const char* key, int data_len, C1Pad* pad) {
    // The key must be NUL-terminated.
    const int key_len = static_cast<int>(std::strlen(key));
    SIP_CRYPTO_LOG("key length is %d\n", key_len);
    if (key_len < kC1MinKey || key_len > kC1MaxKey)
        return false;
    // An odd length drops its last character: "abcde" gives h = 2, with halves "ab" and "cd".
    const int h = key_len / 2;
    SIP_CRYPTO_LOG("subkey length is %d\n", h);
    char k1[kHalfText] = {};
    char k2[kHalfText] = {};
    std::memcpy(k1, key, static_cast<size_t>(h));
    std::memcpy(k2, key + h, static_cast<size_t>(h));
    SIP_CRYPTO_LOG("k1 is %s\n", SIP_CRYPTO_REDACTED);
    SIP_CRYPTO_LOG("k2 is %s\n", SIP_CRYPTO_REDACTED);
    SIP_CRYPTO_LOG("cycle number is %d\n", data_len / h);
    for (int j = 0; j < h; ++j)
        pad->bytes[j] = static_cast<unsigned char>(k1[j] ^ k2[j]);
    pad->len = h;
    return true;
}

void c1_apply(char* out, const char* in, int len, const C1Pad& pad) {
    // whole is len rounded down to a multiple of h: len 10 with h 3 gives 9, leaving one byte
    // unchanged.
    const int whole = len / pad.len * pad.len;
    for (int i = 0; i < whole; ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(in[i]) ^ pad.bytes[i % pad.len]);
    if (out != in && len > whole)
        std::memmove(out + whole, in + whole, static_cast<size_t>(len - whole));
}

int c1_inplace(char* data, int* len, const char* key, const char* done_text, const char* len_text) {
    // A zero length with null data is accepted and changes nothing.
    if (!len || !key || *len < 0 || (!data && *len > 0))
        return -1;
    C1Pad pad;
    if (!c1_prepare(key, *len, &pad))
        return -1;
    c1_apply(data, data, *len, pad);
    SIP_CRYPTO_LOG(done_text, SIP_CRYPTO_REDACTED);
    SIP_CRYPTO_LOG(len_text, *len);
    return 0;
}

int c1_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key, bool encrypting) {
    if (!out_len || !in_len || !key || *in_len < 0 || ((!out || !in) && *in_len > 0))
        return -1;
    if (std::strlen(key) < kC1MinKey) {
        SIP_CRYPTO_LOG("c1 key too short\n");
        return -1;
    }
    C1Pad pad;
    if (!c1_prepare(key, *in_len, &pad))
        return -1;
    c1_apply(out, in, *in_len, pad);
    *out_len = *in_len;
    if (encrypting) {
        SIP_CRYPTO_LOG("encrypted data is %s\n", SIP_CRYPTO_REDACTED);
        SIP_CRYPTO_LOG("encrypted data len is %d\n", *out_len);
    } else {
        SIP_CRYPTO_LOG("decrypted data len is %d\n", *out_len);
    }
    return 0;
}

} // namespace

unsigned int c0_key_value(const char* key) {
    unsigned int v = 0;
    // At most 8 hex digits are read. A null key, or text that does not start with a hex number,
    // gives 0.
    if (key && std::sscanf(key, "%8x", &v) != 1)
        v = 0;
    return v;
}

int c0_crypt_inplace(char* data, int* len, const char* key) {
    if (!len || *len < 0 || (!data && *len > 0))
        return -1;
    c0_apply(data, data, *len, key);
    return 0;
}

int c0_crypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key) {
    if (!out_len || !in_len || *in_len < 0 || ((!out || !in) && *in_len > 0))
        return -1;
    c0_apply(out, in, *in_len, key);
    *out_len = *in_len;
    return 0;
}

int c1_encrypt_inplace(char* data, int* len, const char* key) {
    return c1_inplace(data, len, key, "encrypted data is %s\n", "encrypted data len is %d\n");
}

int c1_decrypt_inplace(char* data, int* len, const char* key) {
    return c1_inplace(data, len, key, "decrypted data is %s\n", "decrypted data len is %d\n");
}

int c1_encrypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key) {
    return c1_copy(out, out_len, in, in_len, key, true);
}

int c1_decrypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key) {
    return c1_copy(out, out_len, in, in_len, key, false);
}
