/*
 * Tests the sending side, where RedWrapPayload and a per-stream RedHistory rewrite an encoded
 * payload in its buffer as a 5-byte header, a 20-byte block holding the previous payload, and the
 * payload itself. Tests the receiving side, where RedReadLayout finds the block's timestamp
 * offset, its length and where the primary starts. A round trip checks that the reader takes the
 * writer's output apart again.
 */
#include "red_payload.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte pattern that differs from seed to seed, so payloads can be told apart.
Bytes Payload(std::size_t len, std::uint8_t seed) {
    Bytes p(len);
    for (std::size_t i = 0; i < len; ++i)
        p[i] = static_cast<std::uint8_t>(seed + i * 7);
    return p;
}

// Runs one payload through the writer in a stream-sized buffer; returns the
// bytes that would be sent.
Bytes Wrap(RedHistory& history, const Bytes& payload) {
    // The writer works in place, so the payload is copied to the front of a zeroed 295-byte
    // buffer; a negative result fails and yields no bytes.
    std::array<std::uint8_t, 295> buf{};
    std::copy(payload.begin(), payload.end(), buf.begin());
    const long n = RedWrapPayload(history, buf.data(), payload.size(), buf.size());
    EXPECT_GE(n, 0);
    return Bytes(buf.begin(), buf.begin() + (n > 0 ? n : 0));
}

// The block always lies at bytes 5 to 25, behind the 5-byte header.
Bytes BlockOf(const Bytes& packet) {
    return Bytes(packet.begin() + 5, packet.begin() + 25);
}

// The block is always 20 bytes: a 10-byte payload gives its 10 bytes and 10 zeros, and a 40-byte
// payload gives only its first 20.
Bytes FirstTwenty(const Bytes& payload) {
    Bytes b(20, 0);
    std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 20), b.begin());
    return b;
}

TEST(RedWriter, EveryPacketCarriesConstantHeaderPreviousPayloadAndItsOwn) {
    // Speech, speech, silence description, speech, a longer payload, speech.
    const std::vector<Bytes> payloads = {Payload(20, 1),   Payload(20, 50),  Payload(10, 90),
                                         Payload(20, 130), Payload(40, 170), Payload(20, 210)};
    RedHistory history;
    Bytes previous(20, 0); // the first packet's block is all zero
    for (std::size_t n = 0; n < payloads.size(); ++n) {
        SCOPED_TRACE("packet " + std::to_string(n));
        const Bytes out = Wrap(history, payloads[n]);
        // The output is always 25 bytes longer than the payload, whatever the payload's length,
        // since the block's size is fixed.
        ASSERT_EQ(out.size(), payloads[n].size() + 25);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0x92, 0x02, 0x80, 0x14, 0x12}));
        EXPECT_EQ(BlockOf(out), previous);
        EXPECT_EQ(Bytes(out.begin() + 25, out.end()), payloads[n]);
        previous = FirstTwenty(payloads[n]);
    }
}

TEST(RedWriter, EmptyPayloadSendsNothingAndTheNextBlockIsZero) {
    RedHistory history;
    Wrap(history, Payload(20, 3));
    Wrap(history, Payload(20, 9));
    std::array<std::uint8_t, 64> buf{};
    // An empty payload returns 0 and clears the history, so the next block is zero.
    EXPECT_EQ(RedWrapPayload(history, buf.data(), 0, buf.size()), 0);
    const Bytes out = Wrap(history, Payload(20, 11));
    EXPECT_EQ(BlockOf(out), Bytes(20, 0));
    // ... and the packet after that carries the payload before it again.
    EXPECT_EQ(BlockOf(Wrap(history, Payload(20, 12))), Payload(20, 11));
}

TEST(RedWriter, TooLittleRoomLeavesBufferAndHistoryUntouched) {
    RedHistory history;
    Wrap(history, Payload(20, 5));
    std::array<std::uint8_t, 44> buf{}; // one byte short of 20 + 25
    const Bytes next = Payload(20, 6);
    std::copy(next.begin(), next.end(), buf.begin());
    // -1 for too little room, with the payload still in place at the front of the buffer.
    EXPECT_EQ(RedWrapPayload(history, buf.data(), 20, buf.size()), -1);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 20), next);
    // The history still holds the first payload as the current one.
    EXPECT_EQ(BlockOf(Wrap(history, Payload(20, 7))), Payload(20, 5));
}

TEST(RedWriter, StreamsKeepSeparateHistories) {
    RedHistory a, b;
    Wrap(a, Payload(20, 1));
    Wrap(b, Payload(20, 100));
    Wrap(b, Payload(20, 101));
    EXPECT_EQ(BlockOf(Wrap(a, Payload(20, 2))), Payload(20, 1));
    EXPECT_EQ(BlockOf(Wrap(b, Payload(20, 102))), Payload(20, 101));
}

struct LayoutCase {
    const char* name;
    Bytes payload;
    bool ok;
    std::uint32_t ts_offset;
    std::uint32_t block_len;
    std::size_t primary_start;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class RedReader : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RedReader, ReadsOffsetLengthAndPrimaryStart) {
    const LayoutCase& c = GetParam();
    RedLayout layout;
    // A sentinel that must survive a refused layout.
    layout.primary_start = 999;
    ASSERT_EQ(RedReadLayout(c.payload.data(), c.payload.size(), &layout), c.ok);
    if (!c.ok) {
        EXPECT_EQ(layout.primary_start, 999u) << "a refused layout must not be reported";
        return;
    }
    EXPECT_EQ(layout.ts_offset, c.ts_offset);
    EXPECT_EQ(layout.block_len, c.block_len);
    EXPECT_EQ(layout.block_start, 5u);
    EXPECT_EQ(layout.primary_start, c.primary_start);
}

Bytes WithTail(Bytes head, std::size_t tail) {
    head.resize(head.size() + tail, 0xAA);
    return head;
}

// All ones in bytes 1 to 3 give offset 16383 and length 1023, so the primary starts at 5 + 1023 =
// 1028. The low bits of 0x81 make the length at least 256, beyond a 200-byte tail. A block
// reaching exactly to the end is accepted with an empty primary.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedReader,
    ::testing::Values(
        LayoutCase{"OwnHeader", WithTail({0x92, 0x02, 0x80, 0x14, 0x12}, 40), true, 160, 20, 25},
        LayoutCase{"BlockLengthZero", WithTail({0x92, 0x02, 0x80, 0x00, 0x12}, 20), true, 160, 0, 5},
        LayoutCase{"LargestFields", WithTail({0x80, 0xFF, 0xFF, 0xFF, 0x00}, 1023 + 1), true, 16383, 1023,
                   1028},
        LayoutCase{"TypeBitsAndFNotExamined", WithTail({0x00, 0x02, 0x80, 0x14, 0xFF}, 21), true, 160, 20,
                   25},
        LayoutCase{"BlockReachesExactlyToEnd", WithTail({0x92, 0x02, 0x80, 0x14, 0x12}, 20), true, 160, 20,
                   25},
        LayoutCase{"BlockBeyondEnd", WithTail({0x92, 0x02, 0x80, 0x14, 0x12}, 19), false, 0, 0, 0},
        LayoutCase{"LengthHighBitsBeyondEnd", WithTail({0x92, 0x02, 0x81, 0x00, 0x12}, 200), false, 0, 0, 0},
        LayoutCase{"FourBytes", Bytes{0x92, 0x02, 0x80, 0x14}, false, 0, 0, 0},
        LayoutCase{"Empty", Bytes{}, false, 0, 0, 0},
        // Two chained redundant headers: only the first is read; everything
        // behind its block counts as primary.
        LayoutCase{"ChainedBlocksReadAsOne",
                   WithTail({0x92, 0x02, 0x80, 0x02, 0x92, 0x05, 0x00, 0x14, 0x12}, 40), true, 160, 2, 7}),
    [](const ::testing::TestParamInfo<LayoutCase>& tp) { return std::string(tp.param.name); });

TEST(RedRoundTrip, WriterOutputReadsBackAsBlockAndPrimary) {
    RedHistory history;
    const Bytes first = Payload(20, 40), second = Payload(20, 80);
    Wrap(history, first);
    const Bytes out = Wrap(history, second);
    RedLayout layout;
    ASSERT_TRUE(RedReadLayout(out.data(), out.size(), &layout));
    // 160 samples is one 20 ms packet at 8000 Hz.
    EXPECT_EQ(layout.ts_offset, 160u);
    EXPECT_EQ(Bytes(out.begin() + layout.block_start, out.begin() + layout.block_start + layout.block_len),
              first);
    EXPECT_EQ(Bytes(out.begin() + layout.primary_start, out.end()), second);
}

} // namespace
