#pragma once

// The program's media thread, "media_worker": it receives every call's RTP
// and RTCP and does nothing else, so that no SIP traffic, callback, database
// write or name lookup on the SIP worker delays a packet on its way into the
// jitter buffer. It polls the media endpoint's own ioqueue and sleeps until
// a packet comes or it is woken; the media endpoint has no timers of its own.
//
// A poll watches the sockets that were being read when it began: when the
// stack starts reading a call's RTP/RTCP pair, the worker is woken
// (WakeMediaWorker) so that its next poll watches them too.

// Takes the media endpoint's ioqueue over from the endpoint's own thread
// and starts the worker, once pjsua_init has made the stack (UI thread).
// Returns the stack's status.
int StartMediaWorker();

// Stops and joins the worker (UI thread), before pjsua_destroy. Does nothing
// when it is not running.
void StopMediaWorker();

// Makes the worker's next poll watch the sockets added since its present
// poll began (any thread).
void WakeMediaWorker();

// The longest the worker sleeps when no packet comes: it has nothing to do
// but wait, so this only bounds how long a missed wake-up could last.
constexpr unsigned kMediaWorkerLongestWaitMs = 10000;
