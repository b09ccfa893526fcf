/* Build settings of the SIP stack that the program relies on. */
#define PJSIP_MAX_PKT_LEN 2000
#define PJSUA_MAX_CALLS 16
#define PJMEDIA_HAS_SRTP 0
#define PJSUA_DEFAULT_CLOCK_RATE 16000
#define PJSUA_DEFAULT_AUDIO_FRAME_PTIME 20
#define PJMEDIA_RTP_PT_TELEPHONE_EVENTS 101
