// The carried files as the build makes them.
#include "app_test_env.h"
#include "carried_data.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Opens the built template read-only, so the test cannot change it, and checks the page size, the
// text encoding, the schema in creation order, the one settings row and that the other three
// tables are empty.
TEST(TemplateDatabase, HoldsExactlyTheFourTablesAndTheSettingsRow) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QZV_TEMPLATE_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rows = [db](const std::string& sql) { return QueryRows(db, sql); };

    EXPECT_EQ(rows("pragma page_size"), std::vector<std::string>{"1024"});
    EXPECT_EQ(rows("pragma encoding"), std::vector<std::string>{"UTF-8"});
    EXPECT_EQ(
        rows("select type, name, sql from sqlite_master order by rowid"),
        (std::vector<std::string>{
            "table|account|CREATE TABLE account (is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, "
            "reg_timeout TEXT, reg_user TEXT, reg_srv TEXT)",
            "table|history|CREATE TABLE history (answered NUMERIC, id INTEGER PRIMARY KEY, length TEXT, "
            "number TEXT, time TEXT, type NUMERIC)",
            "table|system|CREATE TABLE system (rcd_path TEXT, first_run , local_rtp_port_start TEXT, "
            "local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, snd_rx_level "
            "NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC)",
            "table|addr|CREATE TABLE addr (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, type NUMERIC)",
        }));
    // Values and their storage classes: ports and first_run as text, levels and the flag as numbers.
    EXPECT_EQ(
        rows("select quote(rcd_path), quote(first_run), quote(local_rtp_port_start), quote(local_sip_port), "
             "quote(log_level), quote(microphone_dev), quote(rtp_red), quote(snd_rx_level), "
             "quote(snd_tx_level), quote(speaker_dev) from system"),
        std::vector<std::string>{"''|'0'|'20000'|'8060'|0|''|1|30|30|''"});
    // Each table's name is streamed into the failure message so the table that still holds rows is
    // named.
    for (const char* table : {"account", "history", "addr"})
        EXPECT_TRUE(rows((std::string("select * from ") + table).c_str()).empty()) << table;
    sqlite3_close(db);
}

// Copies four bytes starting at `at` into an integer. This gives the little-endian field value
// only on a little-endian host. The caller must keep `at + 4` within the array.
uint32_t Le32(const QByteArray& b, int at) {
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
uint16_t Le16(const QByteArray& b, int at) {
    uint16_t v = 0;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

TEST(CarriedFiles, RingToneIsPcmWave8000HzMono16Bit) {
    const QByteArray wav = CarriedData("qmx1.dat");
    // More than 44 bytes keeps every fixed-offset header read below inside the array and leaves at
    // least one data byte.
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size counts everything after its own eight bytes ("RIFF" and the size field).
    EXPECT_EQ(Le32(wav, 4), static_cast<uint32_t>(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le16(wav, 20), 1);     // PCM
    EXPECT_EQ(Le16(wav, 22), 1);     // mono
    EXPECT_EQ(Le32(wav, 24), 8000u); // sample rate
    EXPECT_EQ(Le16(wav, 34), 16);    // bits per sample
    EXPECT_EQ(wav.mid(36, 4), "data");
    const uint32_t dataBytes = Le32(wav, 40);
    // The data size must equal the file size minus 44, so the file has exactly the canonical
    // 44-byte header with no extra chunks.
    EXPECT_EQ(dataBytes, static_cast<uint32_t>(wav.size() - 44));
    // At 16 bits mono there are 2 bytes per sample, so 16000 data bytes give 8000 samples, one
    // second at 8000 Hz.
    EXPECT_GE(dataBytes / 2, 8000u); // at least a second of cadence
    // Not silence.
    int16_t peak = 0;
    // `i + 1 < dataBytes` stops before an odd trailing byte, so each read takes a whole sample.
    for (uint32_t i = 0; i + 1 < dataBytes; i += 2) {
        int16_t s = 0;
        std::memcpy(&s, wav.constData() + 44 + i, 2);
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    // A peak above 3000, out of 32767, rules out a silent or nearly silent tone.
    EXPECT_GT(peak, 3000);
}

TEST(CarriedFiles, SkinArchiveIsAZipAndTheDatabaseIsTheBuiltTemplate) {
    const QByteArray zip = CarriedData("qmx2.dat");
    // 22 bytes is the smallest ZIP, an empty archive made only of its end-of-central-directory
    // record.
    ASSERT_GE(zip.size(), 22);
    EXPECT_EQ(zip.left(2), "PK");
    // The archive starts with either a local file header or, if empty, the end record.
    EXPECT_TRUE(zip.left(4) == QByteArray("PK\x03\x04", 4) || zip.left(4) == QByteArray("PK\x05\x06", 4));
    // The 16-byte SQLite header string includes its closing NUL, hence the explicit length.
    EXPECT_EQ(CarriedData("qmx3.dat").left(16), QByteArray("SQLite format 3\0", 16));
    // An unknown name yields an empty array.
    EXPECT_TRUE(CarriedData("nothing.dat").isEmpty());
}

} // namespace
