#pragma once

// After a burst of calls (a flood of INVITEs) the stack gives its pools back,
// but the C library keeps the freed pages: the program would stay at its
// peak size for good. While the stack runs, a check on the UI thread every
// kFreedMemoryCheckMs hands those pages back to the system once the stack's
// pools in use have shrunk by kFreedMemoryTrimBytes since the last time.

void StartFreedMemoryTrim();
void StopFreedMemoryTrim();

constexpr int kFreedMemoryCheckMs = 5000;
constexpr unsigned long kFreedMemoryTrimBytes = 4ul << 20;
