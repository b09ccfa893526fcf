/*
 * Wraps each outgoing payload in the one-block redundant layout and reads that layout back on
 * receipt. RedWrapPayload keeps a two-slot history per stream. Each call moves the current payload
 * into the previous slot, so the block sent with packet N holds the first 20 bytes of packet N-1,
 * zero-padded. RedReadLayout decodes the header fields and checks that the block fits.
 */
#include "red_payload.h"

#include <algorithm>
#include <cstring>

long RedWrapPayload(RedHistory& history, std::uint8_t* buf, std::size_t len, std::size_t room) {
    if (len == 0) {
        history.red_cur_len = 0;
        std::memset(history.red_cur_payload, 0, sizeof history.red_cur_payload);
        return 0;
    }
    // Checked before the history moves, so a refusal leaves both the history and the buffer as
    // they were.
    if (room < len + kRedOverhead)
        return -1;

    // Only the first 20 bytes are ever sent; a longer payload is kept cut to
    // the slot.
    const std::size_t keep = std::min<std::size_t>(len, kRedHistorySlot);
    std::memset(history.red_prev_payload, 0, sizeof history.red_prev_payload);
    std::memcpy(history.red_prev_payload, history.red_cur_payload, history.red_cur_len);
    std::memset(history.red_cur_payload, 0, sizeof history.red_cur_payload);
    std::memcpy(history.red_cur_payload, buf, keep);
    history.red_cur_len = static_cast<std::uint32_t>(keep);

    // memmove is needed because source and destination overlap: a 30-byte payload moves to bytes
    // 25-54, behind the 25 header and block bytes.
    std::memmove(buf + kRedOverhead, buf, len);
    std::memcpy(buf, kRedHeader, kRedHeaderLen);
    std::memcpy(buf + kRedHeaderLen, history.red_prev_payload, kRedBlockLen);
    return static_cast<long>(len + kRedOverhead);
}

bool RedReadLayout(const std::uint8_t* payload, std::size_t len, RedLayout* out) {
    if (len < kRedHeaderLen)
        return false;
    const std::uint32_t b1 = payload[1];
    const std::uint32_t b2 = payload[2];
    const std::uint32_t b3 = payload[3];
    RedLayout layout;
    // The offset is byte 1 followed by the top 6 bits of byte 2. The length is the low 2 bits of
    // byte 2 followed by byte 3.
    layout.ts_offset = (b1 << 6) | (b2 >> 2);
    layout.block_len = ((b2 & 3u) << 8) | b3;
    layout.block_start = kRedHeaderLen;
    layout.primary_start = kRedHeaderLen + layout.block_len;
    if (layout.primary_start > len)
        return false;
    *out = layout;
    return true;
}
