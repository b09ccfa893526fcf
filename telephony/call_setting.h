#pragma once

#include <pjsua-lib/pjsua.h>

// The setting of every call the program places, answers or re-INVITEs: one
// audio stream and nothing else (pjsua's own default adds a text stream).
// `flags` are pjsua_call_flag bits for this one request.
pjsua_call_setting AudioCallSetting(unsigned flags = 0);

// Turns off every stream of a local SDP that is not audio (port 0), so that
// an answer to an offer with more than audio accepts the audio alone. In an
// answer (`offer` given) a refused stream lists the offer's own formats.
void RefuseNonAudioStreams(pjmedia_sdp_session* sdp, pj_pool_t* pool, const pjmedia_sdp_session* offer);
