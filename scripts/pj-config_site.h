/* Build settings of the SIP stack that the program relies on. */
#define PJSIP_MAX_PKT_LEN 2000
/* The stack's call slots: the program's three lines, plus the calls still
   ending on the wire. A hung-up call keeps its slot until its INVITE, CANCEL
   or BYE transaction ends, which a silent peer stretches to 64 x T1 = 32 s;
   at one hang-up a second (quicker than anyone dials and hangs up by hand)
   that is 32 more. Whether a line is free is decided by the program's own
   lines (an INVITE that finds all three busy is refused before it reaches
   pjsua); the stack's own refusal when every slot is taken is only a
   backstop. */
#define PJSUA_MAX_CALLS 35
/* Handles of the SIP endpoint's ioqueue, which the program's one worker
   polls for everything: the SIP transport, the calls' RTP/RTCP sockets and
   the worker's wake-up socket. A closed socket's handle only returns to the free
   list PJ_IOQUEUE_KEY_FREE_DELAY (500 ms) after it was unregistered, so the
   table must hold the live calls' sockets (3 lines x at most
   PJMEDIA_MAX_SDP_MEDIA streams x RTP and RTCP = 96) plus every socket of
   the calls ended within the last half second. 1024 is FD_SETSIZE, the most
   the select()-based ioqueue can poll anyway. */
#define PJ_IOQUEUE_MAX_HANDLES 1024
#define PJMEDIA_HAS_SRTP 0
#define PJSUA_DEFAULT_CLOCK_RATE 16000
#define PJSUA_DEFAULT_AUDIO_FRAME_PTIME 20
#define PJMEDIA_RTP_PT_TELEPHONE_EVENTS 101
