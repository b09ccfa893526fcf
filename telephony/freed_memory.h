#pragma once

#include <cstddef>

// After a burst of calls (a flood of INVITEs) the stack gives its pools back,
// but the C library keeps the freed pages: the program would stay at its
// peak size for good. While the stack runs, a check on the UI thread every
// kFreedMemoryCheckMs hands those pages back to the system once the memory
// the allocator keeps free has grown by kFreedMemoryTrimBytes since the last
// time.

void StartFreedMemoryTrim();
void StopFreedMemoryTrim();

constexpr int kFreedMemoryCheckMs = 5000;
constexpr std::size_t kFreedMemoryTrimBytes = std::size_t{4} << 20;
