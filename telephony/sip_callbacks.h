#pragma once

#include <pjsua-lib/pjsua.h>

// The four callbacks the stack enters, on its worker thread or, from inside
// a stack call, on the UI thread.
void OnIncomingCall(pjsua_acc_id acc_id, pjsua_call_id call_id, pjsip_rx_data* rdata);
void OnCallState(pjsua_call_id call_id, pjsip_event* e);
void OnCallMediaState(pjsua_call_id call_id);
void OnRegState(pjsua_acc_id acc_id);
// An incoming call the stack refused by itself.
void OnRejectedIncomingCall(const pjsua_on_rejected_incoming_call_param* param);

// A caller refused with 486 because every line is busy: its missed-call row,
// the notice and the log line, once per INVITE however often it came. Safe
// on any thread.
void RecordCallerRefusedBusy(pjsip_rx_data* rdata);
// True when this INVITE (a copy the caller sent again) was refused as busy
// already.
bool RefusedBusyBefore(const pjsip_rx_data* rdata);
