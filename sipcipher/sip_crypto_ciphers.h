#pragma once

// The two packet ciphers: a repeating exclusive-or of the message bytes with
// a pad derived from a key text. Enciphering and deciphering are the same
// transformation; the length never changes and the bytes after the last whole
// group (c0: 4 bytes) or block (c1: half the key length) stay as they are.

// c0: the key text is a 32-bit value in hexadecimal ("%8x").
int c0_crypt_inplace(char* data, int* len, const char* key);
int c0_crypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key);

// c1: the key text (2 to 32 characters) is split into two halves whose
// exclusive-or is the pad. The copying forms refuse a key shorter than 2
// characters (-1); all four refuse one longer than 32 without touching
// anything.
int c1_encrypt_inplace(char* data, int* len, const char* key);
int c1_decrypt_inplace(char* data, int* len, const char* key);
int c1_encrypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key);
int c1_decrypt_copy(char* out, int* out_len, const char* in, const int* in_len, const char* key);

// The 32-bit value of a c0 key text; 0 when the text does not begin with a
// hexadecimal number.
unsigned int c0_key_value(const char* key);
