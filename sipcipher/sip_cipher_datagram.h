#pragma once

// The two steps the SIP transport runs on every datagram, shared with the
// test relay and the fuzzer.

// Turns a received datagram of len bytes (NUL-terminated at buf[len]) into the
// text the SIP parser gets: a marked datagram is deciphered in place, an
// unmarked one passes unchanged. Returns the length to parse, or -1 to drop
// the datagram (marked but shorter than the header, an index no entry holds,
// or nothing left to parse).
int SipCipherOpenDatagram(char* buf, int len);

// Builds the ciphered datagram of a printed message (index 0) into out, which
// has room for out_size bytes. Returns the datagram length, or -1 when the
// datagram and its NUL do not fit or the table has no entry for index 0.
int SipCipherSealMessage(const char* msg, int len, char* out, int out_size);
