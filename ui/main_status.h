#pragma once

#include <QString>

// The status line of the default outgoing account: its status picture, a
// blank and its extension; the text of uistr_call_extna without one.
QString DefaultAccountStatusText();

// The connected time of a call as the call line shows it.
QString CallDurationText(int seconds);

// Puts the sound device's signal levels (0..255) into the level meters,
// which show anything above 100 as a full bar.
void ShowSignalLevels(int micLevel, int spkLevel);
