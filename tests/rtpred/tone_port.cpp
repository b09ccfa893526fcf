/*
 * A pjmedia port that produces 16-bit, 8 kHz sine audio whose pitch drifts, built inside a pool
 * and added to pjsua's conference bridge.
 */
#include "tone_port.h"

#include <cmath>
#include <new>

namespace {

pj_status_t ToneGetFrame(pjmedia_port* port, pjmedia_frame* frame) {
    // The cast works because base is TonePort's first member.
    auto* tone = reinterpret_cast<TonePort*>(port);
    auto* pcm = static_cast<pj_int16_t*>(frame->buf);
    const unsigned samples = PJMEDIA_PIA_SPF(&port->info);
    for (unsigned i = 0; i < samples; ++i) {
        // The pitch moves between 100 and 500 Hz with the lifetime sample count n. Adding to the
        // running phase, rather than recomputing it, keeps the wave continuous as the pitch
        // changes.
        const double hz = 300 + 200 * std::sin(tone->n++ * 0.0007);
        tone->phase += 2 * M_PI * hz / 8000;
        pcm[i] = static_cast<pj_int16_t>(6000 * std::sin(tone->phase));
    }
    // Size is in bytes, two per sample: 160 samples give 320.
    frame->size = samples * 2;
    frame->type = PJMEDIA_FRAME_TYPE_AUDIO;
    return PJ_SUCCESS;
}

} // namespace

pjsua_conf_port_id AddTonePort(pj_pool_t* pool) {
    auto* tone = new (pj_pool_zalloc(pool, sizeof(TonePort))) TonePort;
    pj_str_t name = pj_str(const_cast<char*>("tone"));
    // 160 samples at 8000 Hz make 20 ms frames.
    pjmedia_port_info_init(&tone->base.info, &name, PJMEDIA_SIG_CLASS_APP('t', 'o', 'n'), 8000, 1, 16, 160);
    tone->base.get_frame = &ToneGetFrame;
    pjsua_conf_port_id slot = PJSUA_INVALID_ID;
    if (pjsua_conf_add_port(pool, &tone->base, &slot) != PJ_SUCCESS)
        return PJSUA_INVALID_ID;
    return slot;
}
