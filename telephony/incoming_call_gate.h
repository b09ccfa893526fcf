#pragma once

#include <pjsua-lib/pjsua.h>

// A module of the SIP endpoint that sees every new INVITE before pjsua does
// and refuses, statelessly and before any call or media socket exists for
// it, a call the program cannot take:
// - an offer without an audio stream in a format the program has enabled:
//   488 with a Warning;
// - every line busy: 486, with the missed-call row, the notice and the log
//   line of a busy refusal; a copy of an INVITE refused so gets 486 again.
// - once closed (the program is ending): 480, with no row and no notice.
// Everything else goes on to pjsua. Register it once the stack's endpoint
// exists; the endpoint's destruction unregisters it.
pj_status_t RegisterIncomingCallGate();

// From now on every new INVITE is refused with 480 (any thread).
void CloseIncomingCallGate();
