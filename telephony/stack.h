#pragma once

#include <pjsua-lib/pjsua.h>

// The stack configuration records, kept for the life of the process.
extern pj_pool_t* g_pool;
extern pjsua_config g_uaConfig;
extern pjsua_logging_config g_logConfig;
extern pjsua_media_config g_mediaConfig;
extern pjsua_transport_config g_transportConfig;

// Brings the SIP stack up from g_settings, on the UI thread, once the
// database is open and the settings are loaded. Returns false when the stack
// could not be created: the window then runs without telephony. Fatal
// errors on the way end the process through ErrorExit.
bool InitTelephony();

// True once InitTelephony created the stack. Every later stack call is
// guarded by it.
bool TelephonyRunning();

// Refuses every new incoming call from now on, without booking it (the
// user confirmed quit).
void StopTakingCalls();

// Destroys the stack (quit), which hangs up the calls, unregisters the
// accounts and, last, gives back the program's memory pool.
void ShutdownTelephony();

// Logs title and status, destroys the stack and ends the process with code 1.
[[noreturn]] void ErrorExit(const char* title, pj_status_t status);

// Tests run the stack on its null sound device instead of the stored ones.
void UseNullSoundDevice(bool on);
