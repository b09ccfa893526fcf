#pragma once

#include <pj/log.h>

// Every line of the cipher goes through the stack's log at level 3 under its
// own sender; PJ_LOG skips the formatting when the level is below 3.
#define SIP_CRYPTO_SENDER "korvel crypto"
#define SIP_CRYPTO_LOG(...) PJ_LOG(3, (SIP_CRYPTO_SENDER, __VA_ARGS__))

// Key texts, key values and message bytes never reach the log; this stands
// in for them.
#define SIP_CRYPTO_REDACTED "[redacted]"
