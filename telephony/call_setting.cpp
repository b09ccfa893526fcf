/*
 * Builds the audio-only call setting and trims a local SDP to audio for answers.
 */
#include "call_setting.h"

pjsua_call_setting AudioCallSetting(unsigned flags) {
    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    setting.aud_cnt = 1;
    setting.vid_cnt = 0;
    setting.txt_cnt = 0;
    // The flags replace the default's own flag bits rather than adding to them.
    setting.flag = flags;
    return setting;
}

void RefuseNonAudioStreams(pjmedia_sdp_session* sdp, pj_pool_t* pool, const pjmedia_sdp_session* offer) {
    if (!sdp || !pool)
        return;
    for (unsigned i = 0; i < sdp->media_count; ++i) {
        pjmedia_sdp_media* media = sdp->media[i];
        if (!media || pj_stricmp2(&media->desc.media, "audio") == 0)
            continue;
        // Deactivating sets the stream's port to 0; the media line stays, so the answer keeps the
        // offer's line count.
        pjmedia_sdp_media_deactivate(pool, media);
        // The answer's media lines pair with the offer's in order.
        const pjmedia_sdp_media* offered = offer && i < offer->media_count ? offer->media[i] : nullptr;
        if (offered && offered->desc.fmt_count > 0 &&
            pj_stricmp(&offered->desc.media, &media->desc.media) == 0) {
            // A refused line repeats the offer's formats only when the offered line has the same
            // media type.
            media->desc.fmt_count = offered->desc.fmt_count;
            for (unsigned f = 0; f < offered->desc.fmt_count; ++f)
                pj_strdup(pool, &media->desc.fmt[f], &offered->desc.fmt[f]);
        }
    }
}
