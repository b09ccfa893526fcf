#pragma once

// Opens the regular file at path for reading: without following a link at
// the name and without waiting (a named pipe there is refused at once, not
// waited on for a writer). The descriptor, or -1 with errno set, EISDIR when
// something other than a regular file stands there.
int OpenRegularFile(const char* path);
