#pragma once

#include <pjsua-lib/pjsua.h>

// Redundant G.729 (RFC 2198, one redundant block) as a codec of the media
// endpoint: the entry "red"/8000/1 runs G.729A (bcg729) and, on a stream whose
// negotiated payload type is 104, wraps each payload with the previous one.

// Codec identifier for pjsua_codec_set_priority.
inline constexpr char kRedCodecId[] = "red/8000/1";
// The payload-type number the scheme is tied to.
inline constexpr unsigned kRedPayloadType = 104;

// Registers the codec factory with the endpoint's codec manager. Call after
// pjsua_init and before the codec priorities are set.
pj_status_t RedCodecRegister(pjmedia_endpt* endpt);

// Removes the factory again (before the endpoint goes away).
pj_status_t RedCodecUnregister(pjmedia_endpt* endpt);

// Call from pjsua's on_stream_precreate: hands the stream's negotiated
// outgoing and incoming payload types to the codec the stream will open, and
// gives a stream that receives payload type 104 the jitter buffer that keeps
// the redundant block in time (red_jitter.h).
void RedOnStreamPrecreate(pjsua_on_stream_precreate_param* prm);

// Call from pjsua's on_call_sdp_created: pjmedia numbers dynamic codecs from
// 96 upwards when it builds a local SDP, so the "red" entry is moved back to
// 104 in a local offer (an answer takes the offer's number anyway).
void RedOnCallSdpCreated(pjmedia_sdp_session* sdp, pj_pool_t* pool, const pjmedia_sdp_session* rem_sdp);
