#pragma once

#include <ctime>
#include <string>

// The call recorder. UI thread only.
extern bool g_recording; // recording is on
extern int g_recorderId; // valid while g_recording

// Starts or stops recording (the call_rcd button).
void ToggleRecording();
// Links or unlinks a line's call and the recorder while recording is on.
void ConnectLineToRecorder(int line);
void DisconnectLineFromRecorder(int line);
// Connects one conference slot to the recorder while recording is on.
void ConnectSlotToRecorder(int slot);

// "<folder>/rcd_<%Y_%m_%d_%H%M%S>.wav"; an empty folder means the program
// folder. Empty when the path would be longer than 255 bytes.
std::string RecordingFilePath(const std::string& folder, const std::tm& localTime);
