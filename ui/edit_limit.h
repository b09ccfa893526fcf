#pragma once

#include <cstddef>

class Control;

// An edit that takes at most maxBytes bytes of UTF-8 text: neither typing nor
// pasting can make its text longer. Anything but an edit is left alone.
void LimitEditBytes(Control* control, size_t maxBytes);
