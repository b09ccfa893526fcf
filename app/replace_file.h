#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Writes size bytes to path through a temporary file in the same folder that
// is flushed to disk and then renamed over path, so path holds either what it
// held before or all of the bytes, never a part. On failure the temporary file
// is removed, errno tells why and the result is false. The temporary file is
// held locked while it is written.
bool ReplaceFileWith(const std::string& path, const char* data, size_t size, mode_t mode);

// Removes the temporary files ("<path>.tmp-XXXXXX") that writes to path cut
// short by the end of a process left behind; one that a running write still
// holds locked is left alone.
void RemoveLeftoverTemporaryFiles(const std::string& path);
