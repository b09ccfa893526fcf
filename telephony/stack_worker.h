#pragma once

// The SIP stack's one worker thread, "sip_worker". It handles every SIP
// datagram and every timer of the stack, and the stack's callbacks are
// entered on it; a call's RTP and RTCP are the media worker's
// (media_worker.h). Between events it sleeps: its wait ends with the next
// datagram, with the stack's next timer, or after kSipWorkerLongestWaitMs.
//
// A timer that another thread schedules while the worker sleeps would only
// be seen when that wait ends. The UI thread, which makes the program's stack
// calls, checks for such a timer whenever its event loop goes idle and wakes
// the worker if the timer is due before the worker would wake anyway. The
// same holds for a socket put on the stack's ioqueue by another thread: the
// present wait does not watch it yet; whoever adds one wakes the worker.

// Starts the worker once pjsua_init has made the stack (UI thread, no other
// thread using the stack yet). Returns the stack's status.
int StartSipWorker();

// Stops and joins the worker (UI thread). Call before pjsua_destroy, which
// then handles the stack's last events on the calling thread. Does nothing
// when the worker is not running.
void StopSipWorker();

// Wakes the worker when the stack's next timer is due before the worker's
// wait would end. For a thread known to pjlib that scheduled a stack timer
// outside the UI thread's event loop; the UI thread does it on its own.
void WakeSipWorkerForNewTimers();

// Ends the worker's present wait (any thread), for instance
// after a transport was created.
void WakeSipWorker();

// The longest the worker sleeps when neither a datagram nor a timer comes.
constexpr unsigned kSipWorkerLongestWaitMs = 10000;
