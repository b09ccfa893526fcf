// The shared test entry lives in tests/support; kept for test folders that
// still name this file among their sources.
#include "../support/test_main.cpp"
