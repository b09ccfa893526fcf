#pragma once

#include <cstdint>

// The ciphered datagram: the marker (10 characters, no NUL), the security
// index as a signed 32-bit big-endian number, then the SIP message enciphered
// with that index's cipher and key. Its length is the message length + 14.

constexpr int kSipCryptoHeaderLen = 14;

// 1 when buf (NUL-terminated) begins with the marker, else 0.
int sip_crypto_has_marker(const char* buf);

// Builds a ciphered datagram from the msg_len bytes at msg, into out when
// given, else in place at msg. buf_size is the room of the buffer written
// (out, or msg in place): it must hold the datagram and a NUL after it. 0 on
// success (the written length is in *out_len, or *msg_len in place); -1 when
// no message is given, the buffer is too small or no entry holds the index
// (nothing is changed).
int sip_crypto_encrypt(char* out, int* out_len, char* msg, int* msg_len, int buf_size,
                       int32_t security_index);

// Undoes a ciphered datagram of *dgram_len bytes, into out when given (room
// buf_size, for the message and a NUL) or else in place. The caller checks the
// marker first. -1 when no datagram is given, it is shorter than the header,
// the output is too small or no entry holds its index (nothing is changed).
int sip_crypto_decrypt(char* out, int* out_len, char* dgram, int* dgram_len, int buf_size);

// The security index a datagram of at least 14 bytes carries.
int32_t sip_crypto_datagram_index(const char* dgram);
