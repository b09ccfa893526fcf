#pragma once

// The program's crash handler ends a crashing process with exit code 0, so a
// test that crashes would pass. Test programs put the default fatal-signal
// handling back before any test runs.
void RestoreDefaultCrashHandling();
