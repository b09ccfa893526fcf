#include "call_setting.h"

pjsua_call_setting AudioCallSetting(unsigned flags) {
    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    setting.aud_cnt = 1;
    setting.vid_cnt = 0;
    setting.txt_cnt = 0;
    setting.flag = flags;
    return setting;
}

void RefuseNonAudioStreams(pjmedia_sdp_session* sdp, pj_pool_t* pool) {
    if (!sdp || !pool)
        return;
    for (unsigned i = 0; i < sdp->media_count; ++i) {
        pjmedia_sdp_media* media = sdp->media[i];
        if (media && media->desc.port != 0 && pj_stricmp2(&media->desc.media, "audio") != 0)
            pjmedia_sdp_media_deactivate(pool, media);
    }
}
