#include "sip_cipher_datagram.h"

#include "sip_crypto_packet.h"

int SipCipherOpenDatagram(char* buf, int len) {
    if (!buf || len <= 0)
        return -1;
    if (!sip_crypto_has_marker(buf))
        return len;
    int plain_len = len;
    if (sip_crypto_decrypt(nullptr, nullptr, buf, &plain_len, len + 1) != 0)
        return -1;
    return plain_len > 0 ? plain_len : -1;
}

int SipCipherSealMessage(const char* msg, int len, char* out, int out_size) {
    int msg_len = len;
    int out_len = 0;
    // The message is only read: with an output buffer it is enciphered into it.
    if (sip_crypto_encrypt(out, &out_len, const_cast<char*>(msg), &msg_len, out_size, 0) != 0)
        return -1;
    return out_len;
}
