// Calls hung up while the PBX is slow or silent go on ending on the wire for
// up to 32 s (their INVITE or BYE transaction runs until its time-out). The
// lines the window shows idle take the next calls meanwhile, both ways.
#include "call_flow.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct SlowPeer {
    const char* name;
    const char* scenario;
    // When the test hangs up each call.
    bool (*readyToHangUp)();
};

// The INVITE has gone out: the stack waits for a response that never comes.
bool InviteSent() {
    pjsua_call_info info;
    return pjsua_call_get_info(g_callIds[g_currentLine], &info) == PJ_SUCCESS &&
           info.state == PJSIP_INV_STATE_CALLING;
}

bool Connected() {
    pjsua_call_info info;
    return pjsua_call_get_info(g_callIds[g_currentLine], &info) == PJ_SUCCESS &&
           info.state == PJSIP_INV_STATE_CONFIRMED;
}

class EndingCalls : public CallFlow, public ::testing::WithParamInterface<SlowPeer> {};

TEST_P(EndingCalls, IdleLinesTakeTheNextCallsWhileHungUpCallsStillEnd) {
    // Registration, three calls hung up, the fourth call.
    StartWithPeer(GetParam().scenario, {"-set", "mport", QString::number(media_.port())}, 5);
    for (int i = 0; i < kLineCount; ++i) {
        Dial("1001");
        ASSERT_NE(g_callIds[0], -1) << "call " << i + 1;
        ASSERT_TRUE(WaitFor(GetParam().readyToHangUp, 10s)) << "call " << i + 1;
        PumpEventsFor(300ms); // through the relay to the PBX
        HangUpCurrentLine();
        EXPECT_EQ(g_callIds[0], -1);
    }
    EXPECT_GE(pjsua_call_get_count(), static_cast<unsigned>(kLineCount)) << "the calls are still ending";

    // The fourth call leaves at once: SIPp sees its INVITE and so ends.
    Dial("1001");
    ASSERT_NE(g_callIds[0], -1);
    ASSERT_TRUE(WaitFor(GetParam().readyToHangUp, 10s));
    HangUpCurrentLine();
    ExpectSippPassed();

    // A caller rings on an idle line.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("caller.log"));
    SippProcess caller;
    SippProcess::Options options{SippScenario("flood_invites.xml"), "", {}};
    options.extraArgs = {"-set",      "mport", QString::number(media_.port()), "-d", "1000", "-trace_logs",
                         "-log_file", log};
    CipherRelayProcess callerRelay;
    ASSERT_NO_FATAL_FAILURE(StartCallers(caller, callerRelay, options));
    ASSERT_TRUE(WaitForText("stat_callin", "31 来电")) << window_.text("stat_callin").toStdString();
    ASSERT_TRUE(caller.waitForExit());
    EXPECT_EQ(caller.exitCode(), 0) << caller.output().toStdString() << caller.errors().toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ringing 1"));
    EXPECT_GE(pjsua_call_get_count(), static_cast<unsigned>(kLineCount)) << "hung-up calls still ending";
}

INSTANTIATE_TEST_SUITE_P(
    CallFlow, EndingCalls,
    ::testing::Values(SlowPeer{"PbxSwallowsInvites", "pbx_swallows_invites.xml", InviteSent},
                      SlowPeer{"CalleeIgnoresBye", "call_callee_ignores_bye.xml", Connected}),
    [](const ::testing::TestParamInfo<SlowPeer>& param) { return param.param.name; });

} // namespace
