/*
 * Table-driven tests for the text helpers: duration formatting, UTF-8 truncation on character
 * boundaries, the piecewise slider-to-gain map, and UTF-8/UTF-16 conversions with invalid input.
 * Each failure reports the input that caused it.
 */
#include "text_helpers.h"

#include <gtest/gtest.h>

namespace {

// Hours do not wrap at 24: 360000 seconds prints as 100:00:00.
TEST(FormatDuration, PrintsHoursMinutesSeconds) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {61, "00:01:01"},   {3600, "01:00:00"},
        {86399, "23:59:59"}, {360000, "100:00:00"}, {3723, "01:02:03"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

// A multibyte character that does not fit is dropped whole. Two three-byte characters with a limit
// of 5 keep only the first (3 bytes). A four-byte character after "x" with a limit of 4 leaves
// just "x".
TEST(CutUtf8, KeepsWholeCharactersWithinTheLimit) {
    const struct {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {"12345", 9, "12345"},
        {"12345", 5, "12345"},
        {"12345", 3, "123"},
        {"12345", 0, ""},
        {"a\xc3\xa9", 2, "a"}, // é: two bytes
        {"a\xc3\xa9", 3, "a\xc3\xa9"},
        {"\xe5\xbc\xa0\xe4\xb8\x89", 5, "\xe5\xbc\xa0"}, // 张三: three bytes each
        {"\xe5\xbc\xa0\xe4\xb8\x89", 2, ""},
        {"x\xf0\x9f\x98\x80y", 4, "x"}, // four-byte character
        {"x\xf0\x9f\x98\x80y", 5, "x\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutUtf8(c.text, c.max), c.cut) << c.text << " / " << c.max;
}

// The cases fix exact float outputs: 0.025 per step up to 20, then 0.05 to 30, 0.1 to 50, 0.2 to
// 70, 0.5 beyond. For example, 255 gives 22 + 155 × 0.5 = 99.5.
TEST(SliderToGain, FollowsTheSixPiecesAndMeetsAtTheirEdges) {
    const std::pair<int, float> cases[] = {
        {0, 0.0f},  {1, 0.025f}, {9, 0.225f}, {10, 0.25f}, {19, 0.475f}, {20, 0.5f},   {29, 0.95f},
        {30, 1.0f}, {49, 2.9f},  {50, 3.0f},  {69, 6.8f},  {70, 7.0f},   {100, 22.0f}, {255, 99.5f},
    };
    for (const auto& [value, gain] : cases)
        EXPECT_EQ(SliderToGain(static_cast<uint8_t>(value)), gain) << value;

    // Rising everywhere, with no jump where one piece meets the next.
    for (int v = 1; v < 256; ++v) {
        const float step = SliderToGain(static_cast<uint8_t>(v)) - SliderToGain(static_cast<uint8_t>(v - 1));
        EXPECT_GT(step, 0.0f) << v;
        // 0.5 is the steepest slope; the 1e-6 allows float rounding.
        EXPECT_LE(step, 0.5f + 1e-6f) << v;
    }
}

TEST(TextConversions, RoundTripUtf8AndUtf16) {
    const std::string chinese = "\xe7\xa1\xae\xe8\xae\xa4\xe9\x80\x80\xe5\x87\xba\xef\xbc\x9f"; // 确认退出？
    const QString wide = AnsiToWide(chinese);
    EXPECT_EQ(wide, QString::fromUtf16(u"确认退出？"));
    EXPECT_EQ(WideToAnsi(wide), chinese);
    EXPECT_EQ(WideToUtf8(wide), chinese);
    // One supplementary character is a surrogate pair in QString and four bytes in UTF-8.
    EXPECT_EQ(WideToUtf8(QString::fromUtf16(u"\U0001F600")), "\xf0\x9f\x98\x80");

    EXPECT_TRUE(AnsiToWide("").isEmpty());
    EXPECT_EQ(WideToAnsi(QString()), "");
    EXPECT_EQ(WideToUtf8(QString()), "");
    EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(TextConversions, BadInputGivesReplacementCharactersAndPathsStayExact) {
    // 0xff can never occur in UTF-8, so it decodes to a single U+FFFD.
    EXPECT_EQ(AnsiToWide("a\xff"
                         "b"),
              QString::fromUtf16(u"a\uFFFDb"));
    // An unpaired high surrogate, null-terminated for `fromUtf16`.
    const char16_t loneSurrogate[] = {u'x', 0xD800, u'y', 0};
    const std::string narrow = WideToAnsi(QString::fromUtf16(loneSurrogate));
    EXPECT_EQ(narrow.front(), 'x');
    EXPECT_EQ(narrow.back(), 'y');
    EXPECT_EQ(AnsiToWide(narrow).size(), 3); // one replacement character in the middle
    // A file path in any byte encoding reaches the database library unchanged.
    const std::string path = "/home/\xe9t\xe9/qmx3.dat";
    // A lone 0xe9 byte is not valid UTF-8, yet the bytes pass through unchanged.
    EXPECT_EQ(AnsiToUtf8(path), path);
}

} // namespace
