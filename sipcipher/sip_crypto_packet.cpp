/*
 * Builds and takes apart ciphered SIP datagrams: a 14-byte header (the marker, then the security
 * index big-endian) followed by the body the index's cipher produced. Encrypt looks the index up
 * in the table, ciphers the body and puts the header in front; decrypt reads the index from the
 * header, looks it up and deciphers what follows. Both rely on sip_crypto_init having set the
 * marker and filled the table.
 */
#include "sip_crypto_packet.h"

#include "sip_crypto_log.h"
#include "sip_crypto_table.h"

#include <cstring>

namespace {

// Index 258 is written as bytes 00 00 01 02 after the marker; a negative index goes through its
// unsigned form, so -1 gives FF FF FF FF.
void write_header(char* dgram, int32_t security_index) {
    std::memcpy(dgram, sip_crypto_marker, static_cast<size_t>(sip_crypto_marker_len));
    const auto v = static_cast<uint32_t>(security_index);
    char* p = dgram + sip_crypto_marker_len;
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

} // namespace

int sip_crypto_has_marker(const char* buf) {
    // Before the marker is set its length is 0, and a zero-length compare would match every
    // buffer.
    if (!buf || sip_crypto_marker_len == 0)
        return 0;
    return std::strncmp(buf, sip_crypto_marker, static_cast<size_t>(sip_crypto_marker_len)) == 0 ? 1 : 0;
}

int32_t sip_crypto_datagram_index(const char* dgram) {
    const auto* p = reinterpret_cast<const unsigned char*>(dgram + sip_crypto_marker_len);
    // Bytes are read as unsigned so the top byte does not sign-extend before shifting.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]));
}

int sip_crypto_encrypt(char* out, int* out_len, char* msg, int* msg_len, int buf_size,
                       int32_t security_index) {
    if (!msg || !msg_len || *msg_len < 0)
        return -1;
    const int n = *msg_len;
    // With buf_size 100 the datagram (n + 14) and its NUL fit only when n is at most 85.
    if (n > buf_size - kSipCryptoHeaderLen - 1)
        return -1;
    sip_crypto_entry entry;
    if (sip_crypto_find_entry(security_index, &entry) != 0)
        return -1;
    SIP_CRYPTO_LOG("security_index is %d\n", security_index);
    if (!out) {
        entry.cipher->encrypt_inplace(msg, msg_len, entry.key);
        // The enciphered body is shifted 14 bytes right; memmove because the ranges overlap, and
        // the header is written only after the move so the move does not overwrite it.
        std::memmove(msg + kSipCryptoHeaderLen, msg, static_cast<size_t>(n));
        write_header(msg, security_index);
        *msg_len = n + kSipCryptoHeaderLen;
        msg[n + kSipCryptoHeaderLen] = '\0';
        return 0;
    }
    write_header(out, security_index);
    int body_len = 0;
    entry.cipher->encrypt_copy(out + kSipCryptoHeaderLen, &body_len, msg, msg_len, entry.key);
    out[n + kSipCryptoHeaderLen] = '\0';
    if (out_len)
        *out_len = body_len + kSipCryptoHeaderLen;
    return 0;
}

int sip_crypto_decrypt(char* out, int* out_len, char* dgram, int* dgram_len, int buf_size) {
    if (!dgram || !dgram_len || *dgram_len < kSipCryptoHeaderLen)
        return -1;
    const int32_t security_index = sip_crypto_datagram_index(dgram);
    SIP_CRYPTO_LOG("decrypted security_index is %d\n", security_index);
    const int m = *dgram_len - kSipCryptoHeaderLen;
    if (out && m + 1 > buf_size)
        return -1;
    sip_crypto_entry entry;
    if (sip_crypto_find_entry(security_index, &entry) != 0)
        return -1;
    if (!out) {
        int len = m;
        entry.cipher->decrypt_inplace(dgram + kSipCryptoHeaderLen, &len, entry.key);
        std::memmove(dgram, dgram + kSipCryptoHeaderLen, static_cast<size_t>(m));
        dgram[m] = '\0';
        *dgram_len = m;
        return 0;
    }
    int body_len = 0;
    const int in_len = m;
    entry.cipher->decrypt_copy(out, &body_len, dgram + kSipCryptoHeaderLen, &in_len, entry.key);
    out[m] = '\0';
    if (out_len)
        *out_len = body_len;
    return 0;
}
