#pragma once

#include <pjmedia/codec.h>

#include <cstddef>

// Samples and bytes of one 10 ms G.729 frame at 8000 bit/s.
inline constexpr unsigned kG729FrameSamples = 80;
inline constexpr unsigned kG729FrameBytes = 10;

// A redundant block further back than this is dropped: pjmedia's jitter
// buffer takes a frame 100 or more frames older than its oldest one for a
// sequence jump and empties itself.
inline constexpr unsigned kRedMaxTsOffset = 100 * kG729FrameSamples;

// Cuts `size` bytes into 10-byte frames stamped ts, ts + 80, ...; a shorter
// rest becomes one last, shorter frame. At most `max` frames; returns the count.
unsigned SplitG729Frames(void* pkt, std::size_t size, pj_uint64_t ts, unsigned max, pjmedia_frame frames[]);

// The "red" codec's parse step. With `redundant` (the stream receives payload
// type 104) the RFC 2198 layout is read: the primary frames come first, then
// the block's frames stamped ts - offset, all within *frame_cnt. A malformed
// layout returns PJMEDIA_RTP_EINLEN with no frames; an empty primary yields no
// frames at all. Without `redundant` the payload is plain G.729.
pj_status_t RedParseFrames(bool redundant, void* pkt, std::size_t size, const pj_timestamp* ts,
                           unsigned* frame_cnt, pjmedia_frame frames[]);
