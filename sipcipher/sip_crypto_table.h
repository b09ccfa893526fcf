#pragma once

#include <cstdint>

// The security-index table: which cipher and key text decipher a datagram
// that carries a given index. Slot 0 is built in (index 0, c0); the others
// come from the configuration file. Filled once at stack creation, read-only
// afterwards, so any thread may look entries up without a lock.

struct sip_crypto_cipher {
    int (*encrypt_inplace)(char* data, int* len, const char* key);
    int (*decrypt_inplace)(char* data, int* len, const char* key);
    int (*encrypt_copy)(char* out, int* out_len, const char* in, const int* in_len, const char* key);
    int (*decrypt_copy)(char* out, int* out_len, const char* in, const int* in_len, const char* key);
};

constexpr int kSipCryptoKeySize = 128;
constexpr int kSipCryptoTableSize = 10;
constexpr int kSipCryptoMarkerSize = 40;

struct sip_crypto_entry {
    int32_t security_index;
    const sip_crypto_cipher* cipher;
    char key[kSipCryptoKeySize];
};

extern sip_crypto_entry sip_crypto_table[kSipCryptoTableSize];
extern int sip_crypto_count;
extern sip_crypto_cipher sip_crypto_c0;
extern sip_crypto_cipher sip_crypto_c1;
extern char sip_crypto_marker[kSipCryptoMarkerSize];
extern int sip_crypto_marker_len;

// Sets the marker, registers the ciphers, writes slot 0 and reads the
// configuration file; 0 when the file was read, -1 when it was not.
int sip_crypto_init(const char* config_file);

int sip_crypto_set_marker(const char* marker);
void sip_crypto_register_ciphers();
int sip_crypto_add_default_entry();
int sip_crypto_load_config(const char* config_file);
int sip_crypto_add_entry(int32_t security_index, const char* cipher_number, const char* key);
int sip_crypto_cipher_id(const char* cipher_number);
int sip_crypto_find_entry(int32_t security_index, sip_crypto_entry* entry);

// Empties the table down to the built-in slot; lets tests load several
// configuration files in one process.
void sip_crypto_reset_table();
