#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Narrow text is UTF-8 here; wide text is the toolkit's QString (UTF-16).
// Bytes that are not UTF-8 become U+FFFD on the way to wide text, and a lone
// surrogate becomes the replacement character on the way back.
QString AnsiToWide(std::string_view text);
std::string WideToAnsi(const QString& text);
std::string WideToUtf8(const QString& text);
// Narrow text already is UTF-8: a byte-exact copy, so any file path survives.
std::string AnsiToUtf8(std::string_view text);

// At most maxBytes bytes of text, cut back to a whole UTF-8 character.
std::string CutUtf8(std::string_view text, size_t maxBytes);

// A level slider's value (1..100, any 8-bit value accepted) as a linear gain;
// 30 gives 1.0 (level unchanged).
float SliderToGain(uint8_t value);

// seconds as "hh:mm:ss"; hours take as many digits as they need.
std::string FormatDuration(int seconds);
