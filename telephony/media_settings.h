#pragma once

// The stack's media settings that decide what a call costs. The program sets
// them in its media configuration; the benchmark hands the same values to
// pjsua so that both run the same conference bridge and codec quality.
constexpr unsigned kMediaQuality = 3;
constexpr bool kMediaNoVad = true;
constexpr unsigned kMediaChannelCount = 1;
// The conference bridge runs at 16 kHz with 20 ms frames whatever the stack
// was built with.
constexpr unsigned kConferenceClockRate = 16000;
constexpr unsigned kAudioFramePtime = 20;
// A sound card is closed after this many idle seconds (no call, nothing
// connected to it in the bridge).
constexpr int kSoundAutoCloseSeconds = 1;
