#pragma once

#include <pjmedia/port.h>

#include <QChar>
#include <chrono>

// Local sound sources in the conference bridge. UI thread only.
extern int g_ringPlayerId;          // looping player of "qmx1.dat", -1 when silent
extern pjmedia_port* g_keyTonePort; // tone generator of the current key tone
extern int g_keyToneSlot;           // its conference slot, -1 when none

// Stops the ring tone and, when play is true, starts it again from the start.
void PlayRingTone(bool play);
// Removes the current key tone from the bridge and gives its memory back.
void StopKeyTone();
// The same, once no line has a call. A key tone stays connected to the sound
// device after it has played, and the stack never closes a device that has
// anything connected: the last call's end calls this, and so does a number
// typed without a call once the typing has paused for
// kKeyToneWithoutCallLinger. (Closing the device holds the stack for about a
// second, which a digit typed meanwhile would wait for: shorter pauses
// between digits keep the device open.)
void EndKeyToneWithoutCall();
constexpr std::chrono::seconds kKeyToneWithoutCallLinger{5};
// One dial-pad digit ('0'-'9', '*', '#'): a local 100 ms tone, and either a
// telephone event to the far end (busy line) or the digit appended to the
// number display (idle line).
void PressDigit(QChar c);
