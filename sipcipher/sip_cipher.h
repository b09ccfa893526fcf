#pragma once

#include <pjsua-lib/pjsua.h>

// The PBX's SIP packet cipher as the stack bring-up uses it.

// Builds the security-index table and reads "./tebrix_crypto.conf" from the
// current directory. Call once, right after pjsua_create() and before any
// transport is created.
void SipCipherInit();

// Creates the program's UDP SIP transport on cfg->port (all interfaces, or
// cfg->bound_addr when given) and registers it with pjsua. It enciphers every
// message the stack prints and deciphers marked datagrams before the stack
// parses them; it is the one transport pjsip picks for every UDP destination,
// so no other UDP transport may be created. A port already in use returns
// PJ_STATUS_FROM_OS(EADDRINUSE).
pj_status_t CreateCipherUdpTransport(const pjsua_transport_config* cfg, pjsua_transport_id* p_id);
