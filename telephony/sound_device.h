#pragma once

// The sound device that clocks the stack's conference bridge.
//
// With a sound card the stored microphone and speaker are chosen at bring-up
// but opened only when something is connected to them; the stack closes them
// again when they have been idle for a second. Without a microphone or a
// speaker (or when forced, in tests) calls run on the null device, which runs
// only while a call has media (or the configuration window's loop-back test
// runs).

// Bring-up, after the stack has started. forceNull picks the null device
// whatever devices exist.
void ChooseSoundDevices(bool forceNull);

// Makes the stack use these devices (stack indices, or the default-device
// ids): a running device is reopened on them at once, a closed one is opened
// on them when next needed.
void SelectSoundDevices(int capture, int playback);

// UI thread: starts or stops the null device after a call's media came up, a
// call ended or the loop-back test was switched. Does nothing with a sound
// card.
void UpdateNullSoundDevice();

// True while the null device is running (UI thread).
bool NullSoundDeviceRunning();
