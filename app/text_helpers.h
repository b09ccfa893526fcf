#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// The design's four text conversions speak of a narrow code page ("Ansi"),
// wide text and UTF-8. Here narrow text is UTF-8 and wide text is the
// toolkit's QString (UTF-16), so they are plain UTF-8 conversions: AnsiToWide
// is UTF-8 to QString, WideToAnsi and WideToUtf8 are one and the same QString
// to UTF-8, and AnsiToUtf8 is a byte-exact copy (any file path survives).
// The names are kept where the design uses them; other code converts with
// QString::fromStdString / toStdString directly. Bytes that are not UTF-8
// become U+FFFD on the way to a QString, and a lone surrogate becomes the
// replacement character on the way back.
QString AnsiToWide(std::string_view text);
std::string WideToAnsi(const QString& text);
inline std::string WideToUtf8(const QString& text) {
    return WideToAnsi(text);
}
std::string AnsiToUtf8(std::string_view text);

// At most maxBytes bytes of text, cut back to a whole UTF-8 character.
std::string CutUtf8(std::string_view text, size_t maxBytes);

// A level slider's value (1..100, any 8-bit value accepted) as a linear gain;
// 30 gives 1.0 (level unchanged).
float SliderToGain(uint8_t value);

// seconds as "hh:mm:ss"; hours take as many digits as they need.
std::string FormatDuration(int seconds);
