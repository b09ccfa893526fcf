#pragma once

// Gives the calling thread an alternate signal stack of its own, once, so
// that the crash handler can still run when the thread's stack overflowed.
// Every entry point through which a thread of the SIP stack, the media
// endpoint or the sound device first runs our code calls it; a thread that
// already has an alternate stack keeps it. Cheap after the first call. The
// stack is given back when the thread ends.
void ProvideCrashStack();
