#pragma once

#include <pjmedia/jbuf.h>
#include <pjmedia/stream.h>

// Jitter buffer of a stream that receives payload type 104, in milliseconds
// as pjmedia's stream info takes them. A lost packet is rebuilt from the block
// of the next one, which arrives a packet interval (20 ms) later plus the
// network's jitter: the lost frames must not have fallen due by then. The
// stack's default adapts down to about one packet's worth and plays the lost
// frames out before the next packet can bring them.
//
// The numbers come from bench/rtpred (rtpred_loss_bench): with 0-20 ms of
// jitter, 80 ms of prefetch is the least that keeps the frames lost after
// repair near the ideal of one block; 60 ms leaves three times as many. The
// stack's discarding shrinks the buffer back towards one packet's worth
// whatever the prefetch, so it is off; the capacity bounds the delay instead,
// and the buffer drops its oldest frames when a faster sender fills it.
struct RedJitterBuffer {
    int init_ms;         // prefetch when the stream starts
    int min_prefetch_ms; // refills to at least this after running dry
    int max_prefetch_ms; // adapts up to this on a burstier path
    int max_ms;          // capacity
    pjmedia_jb_discard_algo discard;
};

inline constexpr RedJitterBuffer kRedJitterBuffer = {80, 80, 100, 120, PJMEDIA_JB_DISCARD_NONE};

// Gives a stream that receives payload type 104 the settings above; streams
// that receive another payload type keep the ones they have.
void RedSetJitterBuffer(pjmedia_stream_info* si);
