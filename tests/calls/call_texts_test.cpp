// The caller's number taken from a contact, and the one-placeholder patterns.
#include "call_texts.h"

#include <gtest/gtest.h>

namespace {

struct ContactCase {
    const char* contact;
    const char* number;
};

class ContactNumber : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactNumber, TakesTheUserPart) {
    EXPECT_EQ(NumberFromContact(GetParam().contact), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactNumber,
    ::testing::Values(ContactCase{"<sip:1001@127.0.0.1:5060>", "1001"}, ContactCase{"sip:1001@host", "1001"},
                      ContactCase{"\"Alice\" <sip:2002@10.0.0.1:5060;transport=udp>", "2002"},
                      // A display name longer than 30 characters before the address.
                      ContactCase{"\"A very long display name of a caller\" <sip:3003@pbx>", "3003"},
                      ContactCase{"<sip:pbx.example.com:5060>", "pbx.example.com:5060"},
                      ContactCase{"<sip:pbx;lr>", "pbx"}, ContactCase{"1001", "1001"}, ContactCase{"", ""},
                      ContactCase{"sip:@host", ""}, ContactCase{"<sip:10'01@host>", "10'01"},
                      // Cut at 30 bytes.
                      ContactCase{"<sip:1234567890123456789012345678901234567890@h>",
                                  "123456789012345678901234567890"},
                      // Never cut inside a UTF-8 character ("电" is three bytes: 28 + 3 > 30).
                      ContactCase{"sip:1234567890123456789012345678电@h", "1234567890123456789012345678"}));

struct PatternCase {
    const char* pattern;
    const char* arg;
    const char* result;
};

class Pattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, FillsOnePlaceholderOnly) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FillPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.arg)),
              QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Patterns, Pattern,
                         ::testing::Values(PatternCase{"%s 来电", "1001", "1001 来电"},
                                           PatternCase{"错误:%d ,等待重试..", "486", "错误:486 ,等待重试.."},
                                           PatternCase{"%s %s", "a", "a %s"},
                                           PatternCase{"100%% %s", "x", "100%% x"},
                                           PatternCase{"%n%x %s", "x", "%n%x x"},
                                           PatternCase{"no placeholder", "x", "no placeholder"},
                                           PatternCase{"%s", "%s%d", "%s%d"},
                                           PatternCase{"trailing %", "x", "trailing %"}));

} // namespace
