#pragma once

#include <functional>

// SIGTERM, SIGHUP and SIGINT (a desktop session ending, kill, a service
// manager, a terminal) end the run. The signal handler only writes a byte
// into a pipe; the UI thread reads it, closes every message box, dialog and
// menu that holds a nested event loop (a question so closed answers No) and,
// once the event loop is back at its top, runs the end given to
// SetEndOnSignal, once. A signal before that only closes such windows: the
// end runs as soon as it is given. A signal while the end runs closes what
// the end shows, and nothing more.
void CatchEndSignals();

// The steps that end the run; given once the main event loop is about to run.
void SetEndOnSignal(std::function<void()> end);
