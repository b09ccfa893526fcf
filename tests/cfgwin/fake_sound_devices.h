#pragma once

#include <string>
#include <utility>
#include <vector>

// Sound devices that exist only in the test: a pjmedia audio driver with a
// fixed list of devices whose streams open but never run. Registered with the
// running stack's audio subsystem, which then lists them after its own.
struct FakeSoundDevice {
    std::string name;
    unsigned inputs = 0;
    unsigned outputs = 0;
};

const std::vector<FakeSoundDevice>& FakeSoundDevices();

// Adds the driver to the stack (after it was initialised). False on failure.
bool RegisterFakeSoundDevices();

// The stack's index of a fake device, -1 when it is not listed.
int StackIndexOfFakeDevice(const std::string& name);

// The devices of every stream the driver opened, in order, as stack indices
// (capture, playback; -1 for a direction not asked for).
std::vector<std::pair<int, int>> FakeStreamsOpened();
