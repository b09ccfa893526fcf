#pragma once

#include <pjmedia/port.h>

#include <QChar>

// Local sound sources in the conference bridge. UI thread only.
extern int g_ringPlayerId;          // looping player of "qmx1.dat", -1 when silent
extern pjmedia_port* g_keyTonePort; // tone generator of the current key tone
extern int g_keyToneSlot;           // its conference slot, -1 when none

// Stops the ring tone and, when play is true, starts it again from the start.
void PlayRingTone(bool play);
// Removes the current key tone from the bridge and gives its memory back.
void StopKeyTone();
// One dial-pad digit ('0'-'9', '*', '#'): a local 100 ms tone, and either a
// telephone event to the far end (busy line) or the digit appended to the
// number display (idle line).
void PressDigit(QChar c);
