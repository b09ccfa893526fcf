/*
 * Checks RedParseFrames, which cuts a received payload into G.729 frames that point into the
 * packet. With the redundant flag, the primary's frames come first, stamped forward from the
 * packet's timestamp, and the block's frames follow, stamped back by the header's offset. Without
 * it, the whole payload is plain G.729. Each case builds a packet, parses it into room for a given
 * number of frames, and compares each frame's timestamp delta, size and position in the packet.
 */
#include "red_frames.h"

#include <gtest/gtest.h>

#include <pjmedia/errno.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The offset's 14 bits and the block length's 10 bits are packed across bytes 1 to 3: offset 160
// gives 0x02 and 0x80, and length 20 gives 0x14. Block bytes count up from 0x40 and primary bytes
// from 0x80.
Bytes RedPacket(std::uint32_t offset, std::uint32_t block_len, std::size_t primary_len) {
    Bytes p = {0x92, static_cast<std::uint8_t>(offset >> 6),
               static_cast<std::uint8_t>(((offset & 0x3F) << 2) | (block_len >> 8)),
               static_cast<std::uint8_t>(block_len & 0xFF), 0x12};
    for (std::size_t i = 0; i < block_len; ++i)
        p.push_back(static_cast<std::uint8_t>(0x40 + i));
    for (std::size_t i = 0; i < primary_len; ++i)
        p.push_back(static_cast<std::uint8_t>(0x80 + i));
    return p;
}

struct Expected {
    std::int64_t ts_delta; // from the packet's timestamp
    std::size_t size;
    std::size_t at; // byte offset in the packet
};

// room is the frame count passed in; status and frames are what the parse must return.
struct ParseCase {
    const char* name;
    bool redundant;
    Bytes packet;
    std::uint64_t ts;
    unsigned room;
    pj_status_t status;
    std::vector<Expected> frames;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class RedParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RedParse, PrimaryFirstThenBlockStampedBack) {
    const ParseCase& c = GetParam();
    Bytes packet = c.packet;
    pj_timestamp ts;
    ts.u64 = c.ts;
    // Four slots beyond the room keep writes past it inside the vector, so the count check can
    // report them.
    std::vector<pjmedia_frame> frames(c.room + 4);
    unsigned count = c.room;
    EXPECT_EQ(RedParseFrames(c.redundant, packet.data(), packet.size(), &ts, &count, frames.data()),
              c.status);
    // The parse must lower count to the number of frames it wrote.
    ASSERT_EQ(count, c.frames.size());
    for (unsigned i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // The unsigned difference, cast to signed, makes block frames show as negative deltas such
        // as -160.
        EXPECT_EQ(static_cast<std::int64_t>(frames[i].timestamp.u64 - c.ts), c.frames[i].ts_delta);
        EXPECT_EQ(frames[i].size, c.frames[i].size);
        // Each frame's buffer must point into the packet itself, at the expected byte offset.
        EXPECT_EQ(static_cast<std::uint8_t*>(frames[i].buf) - packet.data(),
                  static_cast<std::ptrdiff_t>(c.frames[i].at));
        EXPECT_EQ(frames[i].type, PJMEDIA_FRAME_TYPE_AUDIO);
    }
}

// Each 10-byte frame covers 80 samples, so frame i sits 80·i after the first and 10·i bytes
// further on.
std::vector<Expected> Primary(unsigned n, std::size_t start) {
    std::vector<Expected> v;
    for (unsigned i = 0; i < n; ++i)
        v.push_back({80 * i, 10, start + 10 * i});
    return v;
}

std::vector<Expected> Join(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// OwnPacket at 16000 gives primary frames at bytes 25 and 35 (+0, +80) and then block frames at 5
// and 15 (-160, -80). Plain reading cuts 45 bytes into four frames and a 5-byte rest at byte 40
// (+320). A 12-byte piece gives a 10-byte and a 2-byte frame. A block that would start below
// timestamp zero is dropped, and so is one at offset 8000, while 7920 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedParse,
    ::testing::Values(
        ParseCase{"OwnPacket", true, RedPacket(160, 20, 20), 16000, 16, PJ_SUCCESS,
                  Join(Primary(2, 25), {{-160, 10, 5}, {-80, 10, 15}})},
        ParseCase{"PlainG729WhenNot104", false, RedPacket(160, 20, 20), 16000, 16, PJ_SUCCESS,
                  Join(Primary(4, 0), {{320, 5, 40}})},
        ParseCase{"BlockLengthZero", true, RedPacket(160, 0, 20), 16000, 16, PJ_SUCCESS, Primary(2, 5)},
        ParseCase{"SilenceDescriptionRest",
                  true,
                  RedPacket(160, 12, 12),
                  16000,
                  16,
                  PJ_SUCCESS,
                  {{0, 10, 17}, {80, 2, 27}, {-160, 10, 5}, {-80, 2, 15}}},
        ParseCase{"EmptyPrimaryIgnoresBlock", true, RedPacket(160, 20, 0), 16000, 16, PJ_SUCCESS, {}},
        ParseCase{"BlockBeyondEnd",
                  true,
                  Bytes{0x92, 0x02, 0x80, 0x14, 0x12, 1, 2, 3},
                  16000,
                  16,
                  PJMEDIA_RTP_EINLEN,
                  {}},
        ParseCase{"ShorterThanHeader", true, Bytes{0x92, 0x02, 0x80}, 16000, 16, PJMEDIA_RTP_EINLEN, {}},
        ParseCase{"TimestampAtOffset", true, RedPacket(160, 20, 20), 160, 16, PJ_SUCCESS,
                  Join(Primary(2, 25), {{-160, 10, 5}, {-80, 10, 15}})},
        ParseCase{"BlockBelowZeroDropped", true, RedPacket(160, 20, 20), 80, 16, PJ_SUCCESS, Primary(2, 25)},
        ParseCase{"BlockTooFarBackDropped", true, RedPacket(8000, 20, 20), 100000, 16, PJ_SUCCESS,
                  Primary(2, 25)},
        ParseCase{"BlockJustWithinReach", true, RedPacket(7920, 10, 20), 100000, 16, PJ_SUCCESS,
                  Join(Primary(2, 15), {{-7920, 10, 5}})},
        // The stream offers room for 16 frames: the primary takes what it
        // needs, the block gets the rest.
        ParseCase{"PrimaryFillsRoom", true, RedPacket(160, 20, 170), 16000, 16, PJ_SUCCESS, Primary(16, 25)},
        ParseCase{"BlockCutToRoom", true, RedPacket(160, 40, 150), 16000, 16, PJ_SUCCESS,
                  Join(Primary(15, 45), {{-160, 10, 5}})}),
    [](const ::testing::TestParamInfo<ParseCase>& tp) { return std::string(tp.param.name); });

} // namespace
