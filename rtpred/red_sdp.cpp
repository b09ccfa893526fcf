/*
 * Renumbers the "red" format of locally created offers to kRedPayloadType. For each audio m-line,
 * FindRedPt finds the number red was given. SwapPt then exchanges that number with kRedPayloadType
 * in the format list and in every rtpmap and fmtp attribute, so a format that held kRedPayloadType
 * takes red's old number and no two formats collide. New strings come from the given pool.
 */
#include "red_codec.h"

#include <pjmedia/sdp.h>

#include <cstdio>

namespace {

// Payload type of the "red"/8000 format of an audio m-line, or -1.
int FindRedPt(const pjmedia_sdp_media* m) {
    for (unsigned i = 0; i < m->attr_count; ++i) {
        const pjmedia_sdp_attr* a = m->attr[i];
        if (pj_strcmp2(&a->name, "rtpmap") != 0)
            continue;
        pjmedia_sdp_rtpmap rtpmap;
        if (pjmedia_sdp_attr_get_rtpmap(a, &rtpmap) != PJ_SUCCESS)
            continue;
        // The encoding name is compared without regard to case, and the clock rate must match
        // exactly; the first matching rtpmap wins.
        if (pj_stricmp2(&rtpmap.enc_name, "red") == 0 && rtpmap.clock_rate == 8000)
            return static_cast<int>(pj_strtoul(&rtpmap.pt));
    }
    return -1;
}

// Leading payload-type number of an rtpmap/fmtp value ("96 red/8000").
long LeadingPt(const pj_str_t& value) {
    // Values that do not start with a digit give -1, so such attributes are left alone.
    if (value.slen <= 0 || !pj_isdigit(value.ptr[0]))
        return -1;
    return static_cast<long>(pj_strtoul(&value));
}

void ReplaceLeadingPt(pj_pool_t* pool, pj_str_t* value, unsigned to) {
    pj_ssize_t digits = 0;
    // Only the leading run of digits is replaced and the rest is copied after the new number: "96
    // red/8000" with to = 104 becomes "104 red/8000".
    while (digits < value->slen && pj_isdigit(value->ptr[digits]))
        ++digits;
    char number[8];
    const int n = std::snprintf(number, sizeof number, "%u", to);
    const pj_ssize_t rest = value->slen - digits;
    char* text = static_cast<char*>(pj_pool_alloc(pool, n + rest + 1));
    pj_memcpy(text, number, n);
    pj_memcpy(text + n, value->ptr + digits, rest);
    text[n + rest] = '\0';
    value->ptr = text;
    value->slen = n + rest;
}

// Gives every use of payload type `from` in the m-line the number `to`, and
// every use of `to` the number `from`.
void SwapPt(pj_pool_t* pool, pjmedia_sdp_media* m, unsigned from, unsigned to) {
    // The mapping is its own inverse. With from = 96 and to = 104, 96 becomes 104, 104 becomes 96,
    // and every other number stays.
    const auto other = [from, to](unsigned pt) { return pt == from ? to : pt == to ? from : pt; };
    for (unsigned i = 0; i < m->desc.fmt_count; ++i) {
        pj_str_t& fmt = m->desc.fmt[i];
        if (fmt.slen <= 0 || !pj_isdigit(fmt.ptr[0]))
            continue;
        const unsigned pt = static_cast<unsigned>(pj_strtoul(&fmt));
        // Only changed entries get a new string; the others keep the text they point to.
        if (other(pt) != pt) {
            char* text = static_cast<char*>(pj_pool_alloc(pool, 8));
            fmt.ptr = text;
            fmt.slen = std::snprintf(text, 8, "%u", other(pt));
        }
    }
    for (unsigned i = 0; i < m->attr_count; ++i) {
        pjmedia_sdp_attr* a = m->attr[i];
        if (pj_strcmp2(&a->name, "rtpmap") != 0 && pj_strcmp2(&a->name, "fmtp") != 0)
            continue;
        const long pt = LeadingPt(a->value);
        if (pt >= 0 && other(static_cast<unsigned>(pt)) != static_cast<unsigned>(pt))
            ReplaceLeadingPt(pool, &a->value, other(static_cast<unsigned>(pt)));
    }
}

} // namespace

void RedOnCallSdpCreated(pjmedia_sdp_session* sdp, pj_pool_t* pool, const pjmedia_sdp_session* rem_sdp) {
    // In an answer the negotiator gives "red" the number of the offer.
    if (!sdp || !pool || rem_sdp)
        return;
    for (unsigned i = 0; i < sdp->media_count; ++i) {
        pjmedia_sdp_media* m = sdp->media[i];
        if (pj_stricmp2(&m->desc.media, "audio") != 0)
            continue;
        const int pt = FindRedPt(m);
        // Nothing is done when the m-line has no red format or red already has the wanted number.
        if (pt >= 0 && static_cast<unsigned>(pt) != kRedPayloadType)
            SwapPt(pool, m, static_cast<unsigned>(pt), kRedPayloadType);
    }
}
