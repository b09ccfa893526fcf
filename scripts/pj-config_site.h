/* Build settings of the SIP stack that the program relies on. */
#define PJSIP_MAX_PKT_LEN 2000
/* One call per line, and the program has three lines. An INVITE that finds
   every call slot taken is refused by the stack itself (486) before any
   media socket is opened for it. */
#define PJSUA_MAX_CALLS 3
/* Handles of each ioqueue (the media endpoint's RTP/RTCP sockets, the SIP
   endpoint's transports). A closed socket's handle only returns to the free
   list PJ_IOQUEUE_KEY_FREE_DELAY (500 ms) after it was unregistered, so the
   table must hold the live calls' sockets (3 calls x at most
   PJMEDIA_MAX_SDP_MEDIA streams x RTP and RTCP = 96) plus every socket of
   the calls ended within the last half second. 1024 is FD_SETSIZE, the most
   the select()-based ioqueue can poll anyway. */
#define PJ_IOQUEUE_MAX_HANDLES 1024
#define PJMEDIA_HAS_SRTP 0
#define PJSUA_DEFAULT_CLOCK_RATE 16000
#define PJSUA_DEFAULT_AUDIO_FRAME_PTIME 20
#define PJMEDIA_RTP_PT_TELEPHONE_EVENTS 101
