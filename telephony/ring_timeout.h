#pragma once

#include <pjsua-lib/pjsua.h>

#include <chrono>

// How long an incoming call may ring unanswered before the program ends it
// with 480 (Temporarily Unavailable), so that a caller that vanished without
// its CANCEL arriving does not hold a line for good. A proxy in the path
// gives up on a ringing call after Timer C (more than 3 minutes, RFC 3261)
// and cancels it, retransmitting the CANCEL for up to 64 x T1 = 32 s: four
// minutes leave all of that to the caller's side before the program acts.
// Tests shorten it here, in-process.
extern std::chrono::milliseconds g_ringTimeout;

// Arms the ring time-out of `line` for its incoming call `callId`, replacing
// whatever that line timed before. When it runs out while the line still
// holds the same call, unanswered, the call is hung up with 480; its line is
// then freed by the call's disconnected state like any unanswered call (the
// notice turns to missed, the history row keeps its unanswered state). UI
// thread only.
void StartRingTimeout(int line, pjsua_call_id callId);
