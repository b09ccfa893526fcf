#pragma once

// Gives the calling thread an alternate signal stack of its own, once, so
// that the crash handler can still run when the thread's stack overflowed.
// Threads the program does not start itself get one where they enter our
// code: the stack's callbacks and the cipher transport call it on the SIP
// stack's threads, and the redundancy codec on whichever thread encodes or
// decodes with it, so the threads that carry sound get one only in calls that
// use that codec. A thread that never runs our code has none: a stack
// overflow in the stack's own code there ends the program without a dump.
// A thread that already has an alternate stack keeps it. Cheap after the
// first call. The stack is given back when the thread ends.
void ProvideCrashStack();
