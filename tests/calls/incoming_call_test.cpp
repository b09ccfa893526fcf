// Incoming calls end to end: SIPp registers the program's account and then
// calls it through the cipher relay.
#include "call_flow.h"
#include "ring_timeout.h"
#include "tones.h"

#include <QFile>

namespace {

// The program's ring time-out, shortened for one test.
class ShortRingTimeout {
public:
    // Saves the ring time-out before replacing it, and the destructor puts it back so later tests
    // see the program's value.
    explicit ShortRingTimeout(std::chrono::milliseconds timeout) : saved_(g_ringTimeout) {
        g_ringTimeout = timeout;
    }
    ~ShortRingTimeout() { g_ringTimeout = saved_; }
    ShortRingTimeout(const ShortRingTimeout&) = delete;
    ShortRingTimeout& operator=(const ShortRingTimeout&) = delete;

private:
    std::chrono::milliseconds saved_;
};

// Gives -1 when the callback never runs, so a query that returns no row cannot match an expected
// count.
int CountRows(const char* sql) {
    int count = -1;
    DbQuery(sql, {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

// An incoming call on an idle line shows the window, puts the caller's number in the dial field,
// hides the history list and writes a row with answered 2. Answering changes that to 1, and the
// caller's hang-up leaves a length of at least one second.
TEST_F(CallFlow, IncomingCallOnIdleLineRingsAndDialAnswersIt) {
    StartWithCaller("call_caller.xml");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃..")) << window_.text("stat_callin").toStdString();
    EXPECT_NE(g_callIds[0], -1);
    EXPECT_EQ(window_.text("edit_dialnum"), "2001");
    EXPECT_TRUE(window_.visible("edit_dialnum"));
    EXPECT_FALSE(window_.visible("last_callhis_list"));
    EXPECT_EQ(window_.text("stat_callin"), "2001 来电");
    EXPECT_GE(window_.shownCount, 1);
    EXPECT_NE(g_ringPlayerId, -1);
    HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.number, "2001");
    EXPECT_EQ(row.type, 2);
    EXPECT_EQ(row.answered, 2);

    DialOrAnswer(); // answers with 200
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    EXPECT_TRUE(window_.text("stat_callin").isEmpty());
    ASSERT_TRUE(WaitFor([] { return g_ringPlayerId == -1; }, 5s));
    EXPECT_EQ(LastHistoryRow().answered, 1);

    // The caller hangs up two seconds later.
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    row = LastHistoryRow();
    EXPECT_EQ(row.answered, 1);
    EXPECT_GE(std::stoi(row.length), 1);
    ExpectSippPassed();
}

// SIPp offers audio plus text and checks the answer itself; the program only has to reach active
// media and then the end of the call.
TEST_F(CallFlow, AnswerToAnOfferWithTextAcceptsTheAudioAlone) {
    StartWithCaller("call_caller_text.xml"); // SIPp checks the answer
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    DialOrAnswer();
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    ASSERT_TRUE(WaitFor(
        [] {
            pjsua_call_info info;
            return pjsua_call_get_info(g_callIds[0], &info) == PJ_SUCCESS &&
                   info.media_status == PJSUA_CALL_MEDIA_ACTIVE;
        },
        10s));
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    ExpectSippPassed();
}

TEST_F(CallFlow, FurtherCallsTakeIdleLinesAndAFourthIsRefusedBusy) {
    StartWithCaller("call_callers_four.xml");
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] != -1; }, 15s));
    ASSERT_TRUE(WaitFor([] { return g_callIds[1] != -1; }, 15s));
    PumpEventsFor(200ms);
    // The second call waits on line 2; the current line keeps its own texts.
    EXPECT_EQ(window_.attribute("line_2", "selectedimage"), "iconbutton_down_do.bmp");
    EXPECT_EQ(g_lines[1].status_text, "来电请求");
    EXPECT_EQ(g_lines[1].dial_text, "2002");
    EXPECT_EQ(window_.text("edit_dialnum"), "2001");
    EXPECT_EQ(window_.text("stat_callout"), "呼叫振铃..");

    ASSERT_TRUE(WaitFor([] { return g_callIds[2] != -1; }, 15s));
    ASSERT_TRUE(WaitForText("stat_callin", "2004 未接")) << window_.text("stat_callin").toStdString();
    const HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.number, "2004");
    EXPECT_EQ(row.type, 2);
    EXPECT_EQ(row.answered, 0);
    ExpectSippPassed();

    // Switching to line 2 shows its caller and status.
    SelectLine(2);
    EXPECT_EQ(window_.text("edit_dialnum"), "2002");
    EXPECT_EQ(window_.text("stat_callout"), "来电请求");
    EXPECT_NE(g_ringPlayerId, -1) << "a waiting call rings when its line is shown";
}

// Leaving a line with a connected call puts that call on local hold, and coming back resumes it;
// SIPp checks each re-INVITE.
TEST_F(CallFlow, SwitchingLinesHoldsAndResumesTheCall) {
    StartWithCaller("call_caller_hold.xml");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    DialOrAnswer();
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    ASSERT_TRUE(WaitFor([] { return g_ringPlayerId == -1; }, 5s));

    SelectLine(2); // SIPp checks the re-INVITE offers sendonly
    EXPECT_TRUE(window_.visible("last_callhis_list"));
    ASSERT_TRUE(WaitFor(
        [] {
            pjsua_call_info info;
            return pjsua_call_get_info(g_callIds[0], &info) == PJ_SUCCESS &&
                   info.media_status == PJSUA_CALL_MEDIA_LOCAL_HOLD;
        },
        10s));

    SelectLine(1); // and the next one sendrecv
    EXPECT_EQ(window_.text("edit_dialnum"), "2001");
    EXPECT_EQ(window_.text("stat_callout"), "呼叫建立：00:00:00");
    ASSERT_TRUE(WaitFor(
        [] {
            pjsua_call_info info;
            return pjsua_call_get_info(g_callIds[0], &info) == PJ_SUCCESS &&
                   info.media_status == PJSUA_CALL_MEDIA_ACTIVE;
        },
        10s));
    ASSERT_TRUE(WaitFor([] { return g_ringPlayerId == -1; }, 5s)) << "active media again stops the ring tone";
    ExpectSippPassed();
}

TEST_F(CallFlow, RingingCallerThatVanishesIsEndedWith480AndMissed) {
    // After three seconds of ringing, the program ends the call itself.
    const ShortRingTimeout shortened(3s);
    StartWithCaller("call_caller_vanishes.xml"); // rings, then sends nothing more
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    const auto ringing = std::chrono::steady_clock::now();
    EXPECT_EQ(window_.text("stat_callin"), "2001 来电");

    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    // The 2 s bound leaves a second of slack below the 3 s time-out.
    EXPECT_GE(std::chrono::steady_clock::now() - ringing, 2s) << "ended before its time-out";
    ASSERT_TRUE(WaitForText("stat_callin", "2001 未接"));
    EXPECT_EQ(g_ringPlayerId, -1);
    EXPECT_TRUE(window_.text("stat_callout").isEmpty());
    EXPECT_EQ(window_.attribute("line_1", "selectedimage"), "iconbutton_down.bmp");
    const HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.number, "2001");
    EXPECT_EQ(row.type, 2);
    // The row stays at answered 2 with length "0": the call rang and was never answered.
    EXPECT_EQ(row.answered, 2);
    EXPECT_EQ(row.length, "0");
    ExpectSippPassed(); // it got 480 and acknowledged it
}

// The ring time-out is 1 s and the caller hangs up 2 s after the answer. Answered 1 and a length
// of at least one second show that the ring timer did not end the answered call.
TEST_F(CallFlow, AnsweredCallOutlastsTheRingTimeout) {
    const ShortRingTimeout shortened(1s);
    StartWithCaller("call_caller.xml"); // hangs up two seconds after the answer
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    DialOrAnswer();
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    const HistoryRow row = LastHistoryRow();
    EXPECT_EQ(row.answered, 1);
    EXPECT_GE(std::stoi(row.length), 1);
    ExpectSippPassed(); // a BYE from the program would have broken its scenario
}

// Six offers from the injection file carry no audio the program takes. Each must be refused before
// any line is taken, any ring starts or any history row is written, and a normal call must still
// work afterwards.
TEST_F(CallFlow, OffersWithoutAudioTheProgramTakesAreRefusedAtOnce) {
    StartWithCallee("call_callee.xml"); // registrar, then the normal call below
    SippProcess callers;
    SippProcess::Options options{SippScenario("caller_offer_refused.xml"), "", {}};
    options.calls = 6; // one per line of the injection file
    options.extraArgs = {"-inf", QString::fromStdString(SippScenario("offers_without_usable_audio.csv"))};
    CipherRelayProcess callersRelay;
    ASSERT_NO_FATAL_FAILURE(StartCallers(callers, callersRelay, options));
    bool lineTaken = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const auto& id : g_callIds)
                lineTaken = lineTaken || id != -1;
            return !callers.running();
        },
        30s));
    // Each got 488 with a Warning and nothing before it.
    EXPECT_EQ(callers.exitCode(), 0) << callers.output().toStdString() << callers.errors().toStdString();
    EXPECT_FALSE(lineTaken);
    EXPECT_TRUE(window_.text("stat_callin").isEmpty());
    EXPECT_EQ(g_ringPlayerId, -1);
    // Refused offers leave no history rows at all.
    EXPECT_EQ(CountRows("select count(*) as n from history"), 0);

    Dial("1001");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    ExpectSippPassed();
}

} // namespace
