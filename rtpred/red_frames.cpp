/*
 * Turns a received payload into pjmedia frames for the "red" codec. SplitG729Frames cuts bytes
 * into 10-byte frames with rising timestamps. RedParseFrames applies it to the whole payload, or,
 * after RedReadLayout, to the primary part and then the redundant block.
 */
#include "red_frames.h"

#include "red_payload.h"

#include <pjmedia/errno.h>

#include <cstdint>

unsigned SplitG729Frames(void* pkt, std::size_t size, pj_uint64_t ts, unsigned max, pjmedia_frame frames[]) {
    auto* p = static_cast<std::uint8_t*>(pkt);
    unsigned count = 0;
    while (size > 0 && count < max) {
        const std::size_t n = size < kG729FrameBytes ? size : kG729FrameBytes;
        pjmedia_frame& f = frames[count];
        f.type = PJMEDIA_FRAME_TYPE_AUDIO;
        f.buf = p;
        f.size = n;
        f.bit_info = 0;
        f.timestamp.u64 = ts + static_cast<pj_uint64_t>(count) * kG729FrameSamples;
        p += n;
        size -= n;
        ++count;
    }
    return count;
}

pj_status_t RedParseFrames(bool redundant, void* pkt, std::size_t size, const pj_timestamp* ts,
                           unsigned* frame_cnt, pjmedia_frame frames[]) {
    const unsigned room = *frame_cnt;
    *frame_cnt = 0;
    if (!redundant) {
        *frame_cnt = SplitG729Frames(pkt, size, ts->u64, room, frames);
        return PJ_SUCCESS;
    }

    RedLayout layout;
    auto* bytes = static_cast<std::uint8_t*>(pkt);
    if (!RedReadLayout(bytes, size, &layout))
        return PJMEDIA_RTP_EINLEN;
    const std::size_t primary_len = size - layout.primary_start;
    if (primary_len == 0)
        return PJ_SUCCESS;

    // Primary frames keep the packet timestamp: 22 bytes at ts 1000 become frames of 10, 10 and 2
    // bytes stamped 1000, 1080 and 1160.
    unsigned count = SplitG729Frames(bytes + layout.primary_start, primary_len, ts->u64, room, frames);
    // A block stamped below zero (the RTP timestamp just wrapped, or the
    // sender started below the offset) or further back than the jitter buffer
    // can place is not used.
    if (layout.block_len > 0 && layout.ts_offset <= ts->u64 && layout.ts_offset < kRedMaxTsOffset) {
        // The block only gets the slots left after the primary frames, so they are never
        // displaced; with ts 1000 and offset 160 its frames start at 840.
        count += SplitG729Frames(bytes + layout.block_start, layout.block_len, ts->u64 - layout.ts_offset,
                                 room - count, frames + count);
    }
    *frame_cnt = count;
    return PJ_SUCCESS;
}
