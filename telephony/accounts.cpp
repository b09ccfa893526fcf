/*
 * Registration state changes are accepted and ignored.
 */
#include "sip_callbacks.h"

void OnRegState(pjsua_acc_id) {}
