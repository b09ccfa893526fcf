#pragma once

#include <cstddef>
#include <cstdint>

// RFC 2198 layout with exactly one redundant block, as the "red" entry puts it
// on the wire:
//   byte 0      F=1, block payload type 18
//   bytes 1-3   14-bit timestamp offset, 10-bit block length
//   byte 4      F=0, primary payload type 18
//   bytes 5..   redundant block, then the primary payload

inline constexpr std::size_t kRedHeaderLen = 5;
inline constexpr std::size_t kRedBlockLen = 20;
inline constexpr std::size_t kRedOverhead = kRedHeaderLen + kRedBlockLen;
inline constexpr std::size_t kRedHistorySlot = 128;
inline constexpr std::uint8_t kRedHeader[kRedHeaderLen] = {0x92, 0x02, 0x80, 0x14, 0x12};

// Per-stream send history; starts zeroed with the stream.
struct RedHistory {
    std::uint8_t red_cur_payload[kRedHistorySlot] = {};
    std::uint32_t red_cur_len = 0;
    std::uint8_t red_prev_payload[kRedHistorySlot] = {};
};

// Wraps the payload of `len` bytes at the start of `buf` (which has `room`
// bytes) in place: history advanced, payload moved behind the header and the
// block of the previous payload. Returns the new length: 0 for an empty
// payload (nothing is sent; the history forgets the current payload), or -1
// when the room is too small (buffer and history untouched).
long RedWrapPayload(RedHistory& history, std::uint8_t* buf, std::size_t len, std::size_t room);

struct RedLayout {
    std::uint32_t ts_offset = 0; // 0..16383
    std::uint32_t block_len = 0; // 0..1023
    std::size_t block_start = 0; // always kRedHeaderLen
    std::size_t primary_start = 0;
};

// Reads the layout of a payload of type 104. False when fewer than five bytes
// are there or the block reaches beyond the end. A block that ends exactly at
// the end is read (the primary is then empty).
bool RedReadLayout(const std::uint8_t* payload, std::size_t len, RedLayout* out);
