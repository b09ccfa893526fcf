#pragma once

#include <pjsua-lib/pjsua.h>

#include <QString>
#include <array>
#include <atomic>
#include <string>

// What a line remembers while another line is shown.
struct LineRecord {
    QString status_text; // at most 63 characters
    QString dial_text;   // at most 31 characters
    int call_state = 0;  // last pjsip_inv_state of the line's own call
};

constexpr int kLineCount = 3;

// The call on each line, -1 when the line is idle. Written on the UI thread,
// except that an incoming call claims an idle line from the SIP worker with a
// compare-and-swap; hence atomic.
extern std::array<std::atomic<int>, kLineCount> g_callIds;
// Line records: UI thread only.
extern std::array<LineRecord, kLineCount> g_lines;
// Index of the current line; written only by SelectLine on the UI thread.
extern std::atomic<int> g_currentLine;

// Line-button pictures.
enum LineIconKind { kLineIdle = 0, kLineInProgress = 1, kLineConnected = 2 };

// Main window timers that run while the current line has a call.
constexpr int kDurationTimerId = 2;
constexpr int kMeterTimerId = 4;

void SelectLine(int n);
void ActivateCurrentLine(bool resume);
void DialOrAnswer();
// Body of the main window's hang-up action.
void HangUpCurrentLine();
int FindLineOfCall(pjsua_call_id callId);
// The call's SIP Call-ID: unlike the stack's call ids, never given to
// another call.
std::string SipCallIdOf(const pjsua_call_info& info);
void SetLineIcon(int n, int kind);
int CurrentCallDuration();

// Claims the first idle line for an incoming call, the current line first;
// -1 when every line is busy. Safe on any thread.
int ClaimLineForIncomingCall(pjsua_call_id callId);

// Kills timers 2 and 4; arms them again when arm is true.
void RestartCallTimers(bool arm);
