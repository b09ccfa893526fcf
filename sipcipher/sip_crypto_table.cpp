/*
 * Holds the security-index table and the marker that the packet code reads, and fills them.
 * sip_crypto_init sets the marker, fills the two cipher function tables, writes the built-in slot
 * 0, then reads a file whose "index cN key" lines go through sip_crypto_add_entry and are appended
 * after slot 0. Lookups scan the filled slots in order; sip_crypto_reset_table drops every slot
 * but 0.
 */
#include "sip_crypto_table.h"

#include "sip_crypto_ciphers.h"
#include "sip_crypto_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef QZV_SIPCIPHER_BUILTIN_KEY
#error "QZV_SIPCIPHER_BUILTIN_KEY must be set by the build"
#endif

sip_crypto_entry sip_crypto_table[kSipCryptoTableSize];
// Starts at 1 because slot 0 is the built-in entry; configured entries fill slots 1 to 9 in file
// order.
int sip_crypto_count = 1;
sip_crypto_cipher sip_crypto_c0;
sip_crypto_cipher sip_crypto_c1;
char sip_crypto_marker[kSipCryptoMarkerSize];
int sip_crypto_marker_len;

namespace {

constexpr unsigned int kBuiltinKey = QZV_SIPCIPHER_BUILTIN_KEY;
constexpr int kLineSize = 1024;
// The reader holds each token in 100 characters; a longer token refuses the
// line rather than being cut into two.
constexpr int kTokenMax = 99;
constexpr int kC1MinKey = 2;
constexpr int kC1MaxKey = 32;

bool index_in_use(int32_t security_index) {
    for (int i = 0; i < sip_crypto_count; ++i) {
        if (sip_crypto_table[i].security_index == security_index)
            return true;
    }
    return false;
}

// Callers check for a free slot and a key under 128 characters first; this only appends.
void store_entry(int32_t security_index, const sip_crypto_cipher* cipher, const char* key) {
    sip_crypto_entry& slot = sip_crypto_table[sip_crypto_count];
    slot.security_index = security_index;
    slot.cipher = cipher;
    std::snprintf(slot.key, sizeof slot.key, "%s", key);
    ++sip_crypto_count;
}

} // namespace

int sip_crypto_set_marker(const char* marker) {
    if (!marker)
        return -1;
    std::snprintf(sip_crypto_marker, sizeof sip_crypto_marker, "%s", marker);
    // Taken after the copy, so a marker longer than 39 characters is cut and its length matches
    // what is stored.
    sip_crypto_marker_len = static_cast<int>(std::strlen(sip_crypto_marker));
    return 0;
}

void sip_crypto_register_ciphers() {
    // c0 uses the same function for both directions.
    sip_crypto_c0 = {c0_crypt_inplace, c0_crypt_inplace, c0_crypt_copy, c0_crypt_copy};
    sip_crypto_c1 = {c1_encrypt_inplace, c1_decrypt_inplace, c1_encrypt_copy, c1_decrypt_copy};
}

int sip_crypto_add_default_entry() {
    sip_crypto_entry& slot = sip_crypto_table[0];
    slot.security_index = 0;
    slot.cipher = &sip_crypto_c0;
    // Slot 0's key is the build's key as lowercase hex text without a prefix.
    std::snprintf(slot.key, sizeof slot.key, "%x", kBuiltinKey);
    return 0;
}

int sip_crypto_cipher_id(const char* cipher_number) {
    // Text that does not start with a number gives 0, choosing c0, as does a null pointer.
    return cipher_number ? std::atoi(cipher_number) : 0;
}

int sip_crypto_add_entry(int32_t security_index, const char* cipher_number, const char* key) {
    // Index 0 belongs to the built-in slot, so configured indexes start at 1.
    if (security_index < 1) {
        SIP_CRYPTO_LOG("security_index must greater than 0...\n");
        return -1;
    }
    if (!cipher_number) {
        SIP_CRYPTO_LOG("ciphername NULL err...\n");
        return -1;
    }
    if (!key) {
        SIP_CRYPTO_LOG("key NULL err...\n");
        return -1;
    }
    if (index_in_use(security_index)) {
        SIP_CRYPTO_LOG("The security index %d has existed...\n", security_index);
        return -1;
    }
    if (std::strlen(key) >= sizeof sip_crypto_table[0].key) {
        SIP_CRYPTO_LOG("key too long\n");
        return -1;
    }
    const int number = sip_crypto_cipher_id(cipher_number);
    const sip_crypto_cipher* cipher = nullptr;
    if (number == 0) {
        unsigned int value = 0;
        // Only checks that the text starts with hex digits: "1a2bzz" passes. The entry stores the
        // text, not the parsed value.
        if (std::sscanf(key, "%8x", &value) != 1) {
            SIP_CRYPTO_LOG("c0 key must be hex numbers\n");
            return -1;
        }
        cipher = &sip_crypto_c0;
    } else if (number == 1) {
        const size_t len = std::strlen(key);
        if (len < kC1MinKey || len > kC1MaxKey) {
            SIP_CRYPTO_LOG("the length of c1 key must be >= 2 and <=32\n");
            return -1;
        }
        cipher = &sip_crypto_c1;
    } else {
        SIP_CRYPTO_LOG("unsupport cipher number %d\n", number);
        return -1;
    }
    // Checked after the key, so on a full table a bad line still reports its own error first.
    if (sip_crypto_count >= kSipCryptoTableSize) {
        SIP_CRYPTO_LOG("security table is full\n");
        return -1;
    }
    store_entry(security_index, cipher, key);
    SIP_CRYPTO_LOG("security_index is %d\n", security_index);
    SIP_CRYPTO_LOG("ciphername is c%d\n", number);
    SIP_CRYPTO_LOG("keyvalue is %s\n", SIP_CRYPTO_REDACTED);
    return 0;
}

int sip_crypto_load_config(const char* config_file) {
    if (!config_file) {
        SIP_CRYPTO_LOG("filename is null...\n");
        return -1;
    }
    std::FILE* file = std::fopen(config_file, "r");
    if (!file) {
        SIP_CRYPTO_LOG("open file err\n");
        return -1;
    }
    char line[kLineSize];
    int line_no = 0;
    // A line longer than 1023 characters comes back in pieces, each parsed and counted as a line
    // of its own.
    while (!std::feof(file)) {
        if (!std::fgets(line, sizeof line, file)) {
            if (std::ferror(file))
                break;
            continue;
        }
        ++line_no;
        if (line[0] == '#') {
            SIP_CRYPTO_LOG("%d comments lines\n", line_no);
            continue;
        }
        // Tokens cannot be longer than the line, so these never overrun.
        int index = 0;
        char cipher_number[kLineSize];
        char key[kLineSize];
        // "5 c1 abcdef" gives index 5, cipher number "1" (the c is matched by the format) and key
        // "abcdef"; anything after the key is ignored.
        const bool scanned = std::sscanf(line, "%d c%1023s %1023s", &index, cipher_number, key) == 3 &&
                             std::strlen(cipher_number) <= kTokenMax && std::strlen(key) <= kTokenMax;
        if (scanned && sip_crypto_add_entry(index, cipher_number, key) != -1)
            SIP_CRYPTO_LOG("parse %d line, ok...\n", line_no);
        else
            SIP_CRYPTO_LOG("parse %d line err, disregard it\n", line_no);
    }
    std::fclose(file);
    // 0 even when every line was refused; only a file that will not open gives -1.
    return 0;
}

// Returns the first slot holding the index; a null entry only tests presence.
int sip_crypto_find_entry(int32_t security_index, sip_crypto_entry* entry) {
    for (int i = 0; i < sip_crypto_count; ++i) {
        // Slot 0 stays empty until initialisation has run.
        if (sip_crypto_table[i].cipher && sip_crypto_table[i].security_index == security_index) {
            if (entry)
                *entry = sip_crypto_table[i];
            SIP_CRYPTO_LOG("get encryption by security index %d\n", security_index);
            return 0;
        }
    }
    return -1;
}

int sip_crypto_init(const char* config_file) {
    // The marker and slot 0 are in place even when the file then fails to open.
    sip_crypto_set_marker("f8d4c86f20");
    sip_crypto_register_ciphers();
    sip_crypto_add_default_entry();
    return sip_crypto_load_config(config_file);
}

void sip_crypto_reset_table() {
    // Clears slots 1 to 9 and leaves slot 0, the marker and the ciphers as they are.
    std::memset(sip_crypto_table + 1, 0, sizeof sip_crypto_table - sizeof sip_crypto_table[0]);
    sip_crypto_count = 1;
}
