// A call's received audio while SIPp floods the program's SIP port with
// INVITEs. The same call, redundant G.729 with 5 % of the peer's packets
// dropped at random on the way to the program, is measured calm and then
// during a flood of more callers than the program answers: the flood must
// cost the call's receiver no concealed frames beyond a small margin.
#include "program_red_call_test.h"

#include "database.h"
#include "invite_flood.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr int kCallSeconds = 15;
// More callers a second than the program answers.
constexpr int kFloodRate = 2000;

struct FloodCase {
    const char* name;
    InviteFlood::Kind kind;
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << c.name;
}

int HistoryRows() {
    int count = 0;
    DbQuery("select count(*) as n from history", {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

// At the program's own log level: none.
class CallAudioDuringFlood : public ProgramRedCallTest, public ::testing::WithParamInterface<FloodCase> {
protected:
    CallAudioDuringFlood() : ProgramRedCallTest(0) {}
};

TEST_P(CallAudioDuringFlood, ConcealsNoMoreFramesThanTheSameCallCalm) {
    const CallResult calm = calls_.Call(true, LossCaseNamed("FivePercentRandom").rule(), kCallSeconds);
    ASSERT_TRUE(calm.ok) << calm.log;

    // The flood starts with the call's audio; its callers send from a second
    // later, when the counting starts, until the counting ends.
    InviteFlood flood;
    bool flooding = false;
    int rowsBefore = 0, rowsDuringCall = 0;
    ProgramRedCall::Hooks hooks;
    hooks.audioStarted = [&](pjsua_call_id) {
        rowsBefore = HistoryRows();
        flooding = flood.start(
            {GetParam().kind, static_cast<std::uint16_t>(SipTransportPort()), kFloodRate, kCallSeconds + 2});
    };
    hooks.countingEnded = [&](pjsua_call_id) {
        rowsDuringCall = HistoryRows() - rowsBefore;
        flood.stop();
    };
    const CallResult flooded =
        calls_.Call(true, LossCaseNamed("FivePercentRandom").rule(), kCallSeconds, hooks);
    ASSERT_TRUE(flooding);
    ASSERT_TRUE(flooded.ok) << flooded.log;

    std::printf("calm: %u frames concealed of %u packets received (%u let through, %u dropped by the relay)\n"
                "flood: %u frames concealed of %u packets received (%u let through, %u dropped); callers "
                "answered while counted: %d (%d rang, %d refused), %d history rows written\n",
                calm.lost, calm.packets, calm.passed, calm.dropped, flooded.lost, flooded.packets,
                flooded.passed, flooded.dropped, flood.ringing() + flood.busy(), flood.ringing(),
                flood.busy(), rowsDuringCall);
    RecordProperty("calm_concealed", std::to_string(calm.lost));
    RecordProperty("flood_concealed", std::to_string(flooded.lost));
    ExpectReceivedAudio("calm", calm);
    ExpectReceivedAudio("flooded", flooded);

    // The flood ran through the call: thousands of callers answered and
    // written to the history while the call was counted.
    EXPECT_GE(rowsDuringCall, 2000);
    if (GetParam().kind == InviteFlood::Kind::kRefusedBusy) {
        EXPECT_EQ(flood.ringing(), 2) << "two callers hold the lines the call leaves";
    }
    // A loaded machine may hold the receiver back now and then, flood or not:
    // a packet that comes too late costs its two 10 ms frames, and two such
    // packets are allowed. A receiver that waits behind the flood's requests
    // loses tens of frames.
    constexpr unsigned margin = 4;
    EXPECT_LE(flooded.lost, calm.lost + margin) << "calm " << calm.lost << " + margin " << margin;
}

INSTANTIATE_TEST_SUITE_P(Floods, CallAudioDuringFlood,
                         ::testing::Values(FloodCase{"RefusedBusy", InviteFlood::Kind::kRefusedBusy},
                                           FloodCase{"InviteAndCancel", InviteFlood::Kind::kInviteAndCancel}),
                         [](const ::testing::TestParamInfo<FloodCase>& tp) {
                             return std::string(tp.param.name);
                         });

} // namespace
