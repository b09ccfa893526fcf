// The caller's number taken from a contact, and the one-placeholder patterns.
#include "call_texts.h"

#include <gtest/gtest.h>

namespace {

// One case: the test's name suffix, the contact value, and the number NumberFromContact must
// return for it.
struct ContactCase {
    const char* name;
    const char* contact;
    const char* number;
};

// Lets gtest print a failing case by its name and contact text.
void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.contact << "\"";
}

class ContactNumber : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactNumber, TakesTheUserPart) {
    EXPECT_EQ(NumberFromContact(GetParam().contact), GetParam().number);
}

// Each case's name becomes the test's suffix, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactNumber,
    ::testing::Values(
        ContactCase{"InBrackets", "<sip:1001@127.0.0.1:5060>", "1001"},
        ContactCase{"NoBrackets", "sip:1001@host", "1001"},
        ContactCase{"DisplayNameAndParameters", "\"Alice\" <sip:2002@10.0.0.1:5060;transport=udp>", "2002"},
        // A display name longer than 30 characters before the address.
        ContactCase{"LongDisplayName", "\"A very long display name of a caller\" <sip:3003@pbx>", "3003"},
        ContactCase{"HostAndPortOnly", "<sip:pbx.example.com:5060>", "pbx.example.com:5060"},
        ContactCase{"HostAndParameterOnly", "<sip:pbx;lr>", "pbx"}, ContactCase{"BareNumber", "1001", "1001"},
        ContactCase{"Empty", "", ""}, ContactCase{"EmptyUser", "sip:@host", ""},
        ContactCase{"Apostrophe", "<sip:10'01@host>", "10'01"},
        // Cut at 30 bytes.
        ContactCase{"CutAt30Bytes", "<sip:1234567890123456789012345678901234567890@h>",
                    "123456789012345678901234567890"},
        // Never cut inside a UTF-8 character ("电" is three bytes: 28 + 3 > 30).
        ContactCase{"NeverCutInsideACharacter", "sip:1234567890123456789012345678电@h",
                    "1234567890123456789012345678"}),
    [](const ::testing::TestParamInfo<ContactCase>& p) { return std::string(p.param.name); });

// One case: name suffix, pattern with placeholders, the argument, and the expected filled text.
struct PatternCase {
    const char* name;
    const char* pattern;
    const char* arg;
    const char* result;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.pattern << "\"";
}

class Pattern : public ::testing::TestWithParam<PatternCase> {};

// Only the first %s or %d is filled. Other percent sequences, %% included, stay as written, and
// the argument goes in as it is, without being scanned for placeholders.
TEST_P(Pattern, FillsOnePlaceholderOnly) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FillPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.arg)),
              QString::fromUtf8(c.result));
}

// For example, "%s %s" with "a" gives "a %s", and "100%% %s" with "x" keeps both percent signs.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Pattern,
    ::testing::Values(PatternCase{"Text", "%s 来电", "1001", "1001 来电"},
                      PatternCase{"Number", "错误:%d ,等待重试..", "486", "错误:486 ,等待重试.."},
                      PatternCase{"OnlyTheFirst", "%s %s", "a", "a %s"},
                      PatternCase{"PercentsKept", "100%% %s", "x", "100%% x"},
                      PatternCase{"OtherConversionsKept", "%n%x %s", "x", "%n%x x"},
                      PatternCase{"NoPlaceholder", "no placeholder", "x", "no placeholder"},
                      PatternCase{"ValueTakenLiterally", "%s", "%s%d", "%s%d"},
                      PatternCase{"TrailingPercent", "trailing %", "x", "trailing %"}),
    [](const ::testing::TestParamInfo<PatternCase>& p) { return std::string(p.param.name); });

} // namespace
