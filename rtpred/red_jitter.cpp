/*
 * Copies the fixed kRedJitterBuffer settings into a stream's info, only for streams receiving
 * payload type 104.
 */
#include "red_jitter.h"

#include "red_codec.h"

void RedSetJitterBuffer(pjmedia_stream_info* si) {
    if (!si || si->rx_pt != kRedPayloadType)
        return;
    si->jb_init = kRedJitterBuffer.init_ms;
    si->jb_min_pre = kRedJitterBuffer.min_prefetch_ms;
    si->jb_max_pre = kRedJitterBuffer.max_prefetch_ms;
    si->jb_max = kRedJitterBuffer.max_ms;
    si->jb_discard_algo = kRedJitterBuffer.discard;
}
