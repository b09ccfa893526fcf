#pragma once

#include <pjsua-lib/pjsua.h>

// A media port playing a tone whose pitch wanders, so that consecutive G.729
// payloads of a call differ. 8 kHz mono, 20 ms frames.
struct TonePort {
    pjmedia_port base;
    double phase = 0;
    unsigned n = 0;
};

// Creates the tone in the pool and adds it to pjsua's conference bridge;
// returns its slot, or PJSUA_INVALID_ID.
pjsua_conf_port_id AddTonePort(pj_pool_t* pool);
