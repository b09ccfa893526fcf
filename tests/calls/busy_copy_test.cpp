// Callers straight at the program's SIP port, each INVITE written by hand.
#include "call_flow.h"
#include "sip_peer.h"

#include <algorithm>

namespace {

// The program refuses an INVITE as busy without keeping a transaction, so a
// caller that missed the 486 sends the very same INVITE again: it gets 486
// again, also once a line has come free, and no second history row.
TEST_F(CallFlow, CopyOfAnInviteRefusedAsBusyIsRefusedAgainOnceALineIsFree) {
    StartWithCallee("call_callee.xml"); // registrar
    const int programPort = SipTransportPort();
    ASSERT_NE(programPort, 0);
    SipPeer peer(programPort);
    const auto answered = [&](const char* status, int n) {
        const std::vector<std::string> texts{std::string("SIP/2.0 ") + status,
                                             "flood-" + std::to_string(n) + "@"};
        for (int attempt = 0; attempt < 100; ++attempt) {
            PumpEventsFor(20ms);
            if (peer.receive(texts, 30ms))
                return true;
        }
        return false;
    };
    const auto incomingRows = [] {
        int count = -1;
        DbQuery("select count(*) as n from history where type = 2", {},
                [&count](const DbRow& row) { row.ReadInt("n", count); });
        return count;
    };
    const std::string refused = SipMessage("INVITE", programPort, peer.port(), kLineCount + 1);
    for (int n = 1; n <= kLineCount; ++n) {
        peer.send(SipMessage("INVITE", programPort, peer.port(), n), true);
        ASSERT_TRUE(answered("180", n)) << "caller " << n;
    }
    peer.send(refused, true);
    ASSERT_TRUE(answered("486", kLineCount + 1));
    EXPECT_EQ(incomingRows(), kLineCount + 1);

    peer.send(SipMessage("CANCEL", programPort, peer.port(), 1), true);
    ASSERT_TRUE(answered("487", 1));
    const auto anyLineIdle = [] {
        return std::any_of(g_callIds.begin(), g_callIds.end(), [](const auto& id) { return id == -1; });
    };
    ASSERT_TRUE(WaitFor(anyLineIdle, 5s)) << "a line comes free";

    peer.send(refused, true);
    ASSERT_TRUE(answered("486", kLineCount + 1));
    EXPECT_EQ(incomingRows(), kLineCount + 1);
    PumpEventsFor(100ms);
    EXPECT_TRUE(anyLineIdle()) << "the copy took no line";

    // A new caller takes the free line.
    peer.send(SipMessage("INVITE", programPort, peer.port(), kLineCount + 2), true);
    ASSERT_TRUE(answered("180", kLineCount + 2));
    EXPECT_EQ(incomingRows(), kLineCount + 2);
}

} // namespace
