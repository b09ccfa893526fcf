#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Writes size bytes to path through a temporary file in the same folder that
// is flushed to disk and then renamed over path, so path holds either what it
// held before or all of the bytes, never a part. On failure the temporary file
// is removed, errno tells why and the result is false.
bool ReplaceFileWith(const std::string& path, const char* data, size_t size, mode_t mode);
