#pragma once

#include <chrono>
#include <functional>

// Runs the Qt event loop until condition() holds or the deadline passes.
// Returns the last value of condition().
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the Qt event loop for the given time.
void PumpEventsFor(std::chrono::milliseconds duration);
