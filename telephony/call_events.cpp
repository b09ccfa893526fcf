#include "sip_callbacks.h"

void OnIncomingCall(pjsua_acc_id, pjsua_call_id, pjsip_rx_data*) {}
void OnCallState(pjsua_call_id, pjsip_event*) {}
void OnCallMediaState(pjsua_call_id) {}
