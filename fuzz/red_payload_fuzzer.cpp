// Feeds arbitrary payloads of type 104 to the redundant codec's parse step
// with the room pjmedia's stream gives it (16 frames), and checks that every
// frame handed on lies inside the payload and within one G.729 frame.
//
// The first four input bytes are the packet's RTP timestamp, so that blocks
// stamped below zero and far offsets are reached; the rest is the payload.

#include "red_frames.h"
#include "red_payload.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned kStreamFrameRoom = 16; // the stream's MAX in its receive path

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    pj_timestamp ts;
    ts.u64 = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) |
             data[3];
    data += 4;
    size -= 4;
    // A copy of exactly the payload's size, so that any read past it is caught.
    std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(payload.get(), data, size);
    const std::uint8_t* begin = payload.get();
    const std::uint8_t* end = begin + size;

    RedLayout layout;
    const bool readable = RedReadLayout(begin, size, &layout);
    if (readable)
        Check(layout.block_start == kRedHeaderLen && layout.primary_start <= size &&
              layout.block_len <= 1023 && layout.ts_offset <= 16383);

    pjmedia_frame frames[kStreamFrameRoom];
    unsigned count = kStreamFrameRoom;
    const pj_status_t status = RedParseFrames(true, payload.get(), size, &ts, &count, frames);
    Check((status == PJ_SUCCESS) == readable);
    Check(count <= kStreamFrameRoom);
    if (status != PJ_SUCCESS)
        Check(count == 0);
    for (unsigned i = 0; i < count; ++i) {
        const auto* p = static_cast<const std::uint8_t*>(frames[i].buf);
        Check(frames[i].size > 0 && frames[i].size <= kG729FrameBytes);
        Check(p >= begin && p + frames[i].size <= end);
        // No stamp below zero or further back than the jitter buffer can
        // place, none beyond the room after the packet's own.
        const pj_uint64_t stamp = frames[i].timestamp.u64;
        Check(stamp + kRedMaxTsOffset > ts.u64 && stamp < ts.u64 + kStreamFrameRoom * kG729FrameSamples);
    }
    return 0;
}
