/*
 * Implements the text conversions with UTF-8 as the narrow encoding, plus helpers for the level
 * sliders' gain, UTF-8 truncation and call durations.
 */
#include "text_helpers.h"

#include <cstdio>

QString AnsiToWide(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string WideToAnsi(const QString& text) {
    return text.toStdString();
}

std::string AnsiToUtf8(std::string_view text) {
    return std::string(text);
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t cut = maxBytes;
    // Walks back over continuation bytes (10xxxxxx) from the first byte past the limit: for "aé"
    // (61 C3 A9) with maxBytes 2, text[2] is A9, cut becomes 1 and only "a" is kept.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

float SliderToGain(uint8_t value) {
    const double v = value;
    double gain;
    // Six linear pieces meet at their ends: 10 gives 0.25, 20 gives 0.5, 30 gives 1.0, 50 gives
    // 3.0 and 70 gives 7.0. Above 70 each step adds 0.5, so 100 gives 22.0 and 255 gives 99.5.
    if (v < 10)
        gain = v * 0.025;
    else if (v < 20)
        gain = 0.25 + (v - 10) * 0.025;
    else if (v < 30)
        gain = 0.5 + (v - 20) * 0.05;
    else if (v < 50)
        gain = 1.0 + (v - 30) * 0.1;
    else if (v < 70)
        gain = 3.0 + (v - 50) * 0.2;
    else
        gain = 7.0 + (v - 70) * 0.5;
    return static_cast<float>(gain);
}

std::string FormatDuration(int seconds) {
    const int hours = seconds / 3600;
    const int minutes = (seconds - hours * 3600) / 60;
    // For 3725 seconds, hours is 1, minutes is 2 and rest is 5, which gives "01:02:05".
    const int rest = seconds - (hours * 60 + minutes) * 60;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hours, minutes, rest);
    return buf;
}
