/*
 * Checks how the sip_crypto table is filled from a config file. Each accepted line adds an index,
 * cipher and key after the built-in slot, which sits at index 0. Refused lines leave the table as
 * it was and log a reason. The tests reset the table before each case and write the file into a
 * temporary directory. They also cover the table's capacity, lookup by index, parsing of the
 * cipher token, refusal of missing texts, and keeping keys out of the log.
 */
#include "log_capture.h"
#include "sip_crypto_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A comparable copy of a table entry; the cipher pointer becomes 1 for sip_crypto_c1 and 0 for
// anything else.
struct Slot {
    int32_t index;
    int cipher; // 0 or 1
    std::string key;
    bool operator==(const Slot&) const = default;
};

std::vector<Slot> TableSlots() {
    std::vector<Slot> slots;
    for (int i = 0; i < sip_crypto_count; ++i) {
        const sip_crypto_entry& e = sip_crypto_table[i];
        slots.push_back({e.security_index, e.cipher == &sip_crypto_c1 ? 1 : 0, e.key});
    }
    return slots;
}

// gtest calls this to print slots when a comparison fails.
void PrintTo(const Slot& s, std::ostream* os) {
    *os << "{" << s.index << ", c" << s.cipher << ", \"" << s.key << "\"}";
}

class ConfigFile : public testing::Test {
protected:
    // mkdtemp turns the XXXXXX into a unique name in place. The reset makes each test start with
    // only the built-in slot.
    void SetUp() override {
        char pattern[] = "/tmp/sipcipher-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        sip_crypto_reset_table();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every call overwrites the same file, and the content is written exactly as given.
    std::string Write(const std::string& content) {
        const fs::path path = dir_ / "tebrix_crypto.conf";
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path dir_;
};

// After a reset, the table's first slot always equals this one.
const Slot kBuiltin{0, 0, "a4c2e91"};

struct ConfigCase {
    const char* name;
    std::string content;
    std::vector<Slot> added; // after the built-in slot
    std::vector<std::string> log;
};

// These lie at the c1 key length bounds: 32 is accepted, 33 is refused.
const std::string k32(32, 'q');
const std::string k33(33, 'q');

const std::vector<ConfigCase> kCases = {
    {"empty file", "", {}, {}},
    {"comments only", "# first\n#second\n", {}, {"1 comments lines\n", "2 comments lines\n"}},
    {"c0 and c1 entries",
     "5 c0 1f2e3d\n6 c1 pbx-secret\n",
     {{5, 0, "1f2e3d"}, {6, 1, "pbx-secret"}},
     {"security_index is 5\n", "ciphername is c0\n", "ciphername is c1\n", "parse 1 line, ok...\n",
      "parse 2 line, ok...\n"}},
    {"indented # is not a comment", "  # note\n", {}, {"parse 1 line err, disregard it\n"}},
    {"empty line refused", "\n5 c0 ab\n", {{5, 0, "ab"}}, {"parse 1 line err, disregard it\n"}},
    {"index 0 refused", "0 c0 ff\n", {}, {"security_index must greater than 0...\n"}},
    {"negative index refused", "-4 c1 abcd\n", {}, {"security_index must greater than 0...\n"}},
    {"same index twice: first stays",
     "9 c0 aa\n9 c1 bbbb\n",
     {{9, 0, "aa"}},
     {"The security index 9 has existed...\n", "parse 2 line err, disregard it\n"}},
    {"cipher number 2 refused", "3 c2 abcd\n", {}, {"unsupport cipher number 2\n"}},
    {"non-digit cipher token selects c0", "3 cx beef\n", {{3, 0, "beef"}}, {"parse 1 line, ok...\n"}},
    {"token 01 selects c1", "3 c01 beef\n", {{3, 1, "beef"}}, {}},
    {"no space before c", "12c1 abcd\n", {{12, 1, "abcd"}}, {}},
    {"cipher token apart from its c", "12 c 1 abcd\n", {{12, 1, "abcd"}}, {}},
    {"key missing", "4 c0\n", {}, {"parse 1 line err, disregard it\n"}},
    {"c0 key with hex start stored whole", "4 c0 7fz!\n", {{4, 0, "7fz!"}}, {}},
    {"c0 key without hex start",
     "4 c0 zz12\n",
     {},
     {"c0 key must be hex numbers\n", "parse 1 line err, disregard it\n"}},
    {"c1 key of 1 refused", "4 c1 k\n", {}, {"the length of c1 key must be >= 2 and <=32\n"}},
    {"c1 key of 33 refused", "4 c1 " + k33 + "\n", {}, {"the length of c1 key must be >= 2 and <=32\n"}},
    {"c1 keys of 2 and 32 accepted", "4 c1 k2\n8 c1 " + k32 + "\n", {{4, 1, "k2"}, {8, 1, k32}}, {}},
    {"words after the key ignored", "4 c1 abcd trailing words\n", {{4, 1, "abcd"}}, {}},
    {"no newline at the end", "4 c0 ab", {{4, 0, "ab"}}, {}},
    {"key token of 99 characters accepted",
     "4 c0 f" + std::string(98, 'z') + "\n",
     {{4, 0, "f" + std::string(98, 'z')}},
     {}},
    {"key token of 100 characters refused",
     "4 c0 f" + std::string(99, 'z') + "\n",
     {},
     {"parse 1 line err, disregard it\n"}},
    {"cipher token of 100 characters refused",
     "4 c1" + std::string(99, '0') + " abcd\n",
     {},
     {"parse 1 line err, disregard it\n"}},
    // The second read of an over-long line starts mid-line and scans as its own line.
    {"line over 1023 characters read in parts",
     "# " + std::string(1021, '-') + "4 c0 ab\n",
     {{4, 0, "ab"}},
     {"1 comments lines\n", "parse 2 line, ok...\n"}},
};

// The fixture resets only once per test, so each case resets again here. init returns 0 even when
// lines are refused.
TEST_F(ConfigFile, LinesAreCheckedAndStored) {
    for (const ConfigCase& c : kCases) {
        SCOPED_TRACE(c.name);
        sip_crypto_reset_table();
        LogCapture log;
        EXPECT_EQ(sip_crypto_init(Write(c.content).c_str()), 0);
        std::vector<Slot> expected{kBuiltin};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(TableSlots(), expected);
        for (const std::string& line : c.log)
            EXPECT_TRUE(log.Contains(line)) << "missing: " << line << "log:\n" << log.All();
    }
}

// Failing to open the file returns -1, but the built-in slot and the marker values stay as they
// were. A null filename is refused separately.
TEST_F(ConfigFile, MissingFileLeavesTheBuiltinEntry) {
    LogCapture log;
    EXPECT_EQ(sip_crypto_init((dir_ / "absent.conf").c_str()), -1);
    EXPECT_TRUE(log.Contains("open file err\n"));
    EXPECT_EQ(TableSlots(), std::vector<Slot>{kBuiltin});
    EXPECT_EQ(std::string(sip_crypto_marker), "f8d4c86f20");
    EXPECT_EQ(sip_crypto_marker_len, 10);

    EXPECT_EQ(sip_crypto_load_config(nullptr), -1);
    EXPECT_TRUE(log.Contains("filename is null...\n"));
}

TEST_F(ConfigFile, NineLinesFillTheTableAndATenthIsRefused) {
    std::string content;
    for (int i = 1; i <= 10; ++i)
        content += std::to_string(i) + " c1 key-" + std::to_string(i) + "\n";
    LogCapture log;
    ASSERT_EQ(sip_crypto_init(Write(content).c_str()), 0);
    ASSERT_EQ(sip_crypto_count, 10);
    EXPECT_EQ(TableSlots().back(), (Slot{9, 1, "key-9"}));
    EXPECT_TRUE(log.Contains("parse 10 line err, disregard it\n")) << log.All();

    sip_crypto_entry found{};
    EXPECT_EQ(sip_crypto_find_entry(10, &found), -1);
    EXPECT_EQ(sip_crypto_find_entry(9, &found), 0);
    EXPECT_STREQ(found.key, "key-9");
}

// Index 0 resolves to the built-in c0 entry. An index that is not present returns -1, leaves the
// out value unwritten and logs no lookup.
TEST_F(ConfigFile, FindEntryGivesTheSlotOrLeavesTheOutValue) {
    ASSERT_EQ(sip_crypto_init(Write("7 c1 seven7\n").c_str()), 0);
    LogCapture log;
    sip_crypto_entry found{};
    ASSERT_EQ(sip_crypto_find_entry(0, &found), 0);
    EXPECT_EQ(found.cipher, &sip_crypto_c0);
    EXPECT_STREQ(found.key, "a4c2e91");
    EXPECT_TRUE(log.Contains("get encryption by security index 0\n"));

    sip_crypto_entry untouched{};
    untouched.security_index = 1234;
    EXPECT_EQ(sip_crypto_find_entry(-7, &untouched), -1);
    EXPECT_EQ(untouched.security_index, 1234);
    EXPECT_FALSE(log.Contains("security index -7"));
}

// The "keyvalue is " label is logged, but no key is, the built-in one included.
TEST_F(ConfigFile, KeysNeverReachTheLog) {
    LogCapture log;
    ASSERT_EQ(sip_crypto_init(Write("5 c0 dead1234\n6 c1 pbx-secret\n").c_str()), 0);
    ASSERT_EQ(sip_crypto_count, 3);
    const std::string all = log.All();
    EXPECT_NE(all.find("keyvalue is "), std::string::npos) << all;
    for (const char* secret : {"dead1234", "pbx-secret", "a4c2e91"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked into\n" << all;
}

// The id is the leading decimal number: "1x" gives 1, while "x1" and "" give 0.
TEST(CipherId, LeadingDecimalNumber) {
    const std::vector<std::pair<const char*, int>> cases = {{"0", 0},  {"1", 1},   {"01", 1}, {"1x", 1},
                                                            {"x1", 0}, {"12", 12}, {"", 0}};
    for (auto [text, id] : cases)
        EXPECT_EQ(sip_crypto_cipher_id(text), id) << text;
}

// A null cipher name or key is refused before anything is stored, so the count stays at the
// built-in slot's 1.
TEST(AddEntry, MissingTextsRefused) {
    sip_crypto_reset_table();
    LogCapture log;
    EXPECT_EQ(sip_crypto_add_entry(3, nullptr, "ab"), -1);
    EXPECT_TRUE(log.Contains("ciphername NULL err...\n"));
    EXPECT_EQ(sip_crypto_add_entry(3, "0", nullptr), -1);
    EXPECT_TRUE(log.Contains("key NULL err...\n"));
    EXPECT_EQ(sip_crypto_count, 1);
}

} // namespace
