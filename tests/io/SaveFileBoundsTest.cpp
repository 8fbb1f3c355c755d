// What the save file trusts of its own bytes: the settings bytes are held to the
// ranges the options screen sets, record reads stay inside the entry's record, and
// a new record is placed clear of every record the directory names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "io/SystemDataFile.h"
#include "support/ScratchDir.h"

namespace {

// Where the header ends and the first record may begin. The directory starts at 3344 with 64 bytes
// an entry, so (7376 - 3344) / 64 = 63 entries, numbered 0 to 62, fill it to this point.
constexpr uint32_t kHeader = 7376;
constexpr size_t kAutoSpeedAt = 2888, kEffectSpeedAt = 2889;

class SaveFileBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.File("DOZIREDI.SAV"); }
    // A file with the default header, `tail` bytes behind it, and the given entries.
    void WriteFile(size_t tail, std::initializer_list<std::pair<int, uint32_t>> entries) {
        // Removes the file of the previous case, so that each one starts from default values.
        unlink(path.c_str());
        {
            // The inner scope ends this object before the file is read back, so the directory
            // edits have to be in the file by then.
            CSystemDataFile fresh;
            ASSERT_TRUE(fresh.Open(path.c_str()));
            for (auto [entry, offset] : entries) fresh.directory[entry].offset = offset;
        }
        std::vector<uint8_t> bytes = dir.Read("DOZIREDI.SAV");
        // The pattern ties a byte to its position: multiplying by 7 repeats only after 256 bytes,
        // so a read that is off by a little returns a different value.
        for (size_t i = 0; i < tail; ++i) bytes.push_back(uint8_t(i * 7));
        dir.Write("DOZIREDI.SAV", bytes);
    }
    void PatchFile(size_t at, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> file = dir.Read("DOZIREDI.SAV");
        // Overwrites in place and never grows the file, so the patch must fit into what is already
        // there.
        std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
        dir.Write("DOZIREDI.SAV", file);
    }

    ScratchDir dir;
    std::string path;
};

TEST_F(SaveFileBoundsTest, SettingsBytesAreHeldToTheirRangesOnReading) {
    struct Case {
        uint8_t autoSpeed, effectSpeed;
        uint8_t expectedAuto, expectedEffect;
    } cases[] = {
        {13, 50, 13, 50}, {26, 100, 26, 100}, {27, 101, 26, 100}, {255, 255, 26, 100}, {0, 0, 0, 0},
    };
    // The bytes are patched straight into the file, since the limits apply on reading: 27 becomes
    // 26 and 101 becomes 100, while the limits themselves and 0 pass unchanged.
    for (const Case& c : cases) {
        WriteFile(0, {});
        PatchFile(kAutoSpeedAt, {c.autoSpeed});
        PatchFile(kEffectSpeedAt, {c.effectSpeed});
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(path.c_str()));
        EXPECT_EQ(data.block.autoSpeed, c.expectedAuto) << int(c.autoSpeed);
        EXPECT_EQ(data.block.effectSpeed, c.expectedEffect) << int(c.effectSpeed);
    }
}

TEST_F(SaveFileBoundsTest, RecordReadsStayInsideTheEntrysRecord) {
    // With 200 bytes behind the header, entry 3 has 200 - 50 = 150 bytes of record. Entry 4 points
    // past the end of the file and entry 5 into the header, so neither has a readable byte.
    WriteFile(200, {{3, kHeader + 50}, {4, kHeader + 300}, {5, 100}});
    CSystemDataFile data;
    ASSERT_TRUE(data.Open(path.c_str()));
    struct Case {
        int entry;
        uint64_t at;
        size_t size;
        // Reading 140 bytes from position 10 ends exactly at 150, and 141 is one too many.
        // UINT64_MAX + 2 would wrap to 1, so a plain sum would let it through. Entry 6 has no
        // record, and even a read of no bytes fails there.
        bool ok;
    } cases[] = {
        {3, 0, 150, true},         {3, 10, 140, true}, {3, 10, 141, false},
        {3, UINT64_MAX, 2, false}, {4, 0, 1, false},   {5, 0, 1, false},
        {6, 0, 0, false},          {-1, 0, 1, false},  {63, 0, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(c.size, 0xEE);
        EXPECT_EQ(data.ReadRecord(c.entry, c.at, buffer.data(), buffer.size()), c.ok)
            << c.entry << " " << c.at << "+" << c.size;
        if (c.ok && c.size > 0) {
            // The record starts at tail byte 50. For position 10 that is byte 60, and 60 * 7 = 420
            // is stored as 164.
            EXPECT_EQ(buffer[0], uint8_t((50 + c.at) * 7));
        }
    }
}

TEST_F(SaveFileBoundsTest, NewRecordsKeepClearOfEveryRecordTheDirectoryNames) {
    constexpr uint32_t R = 1000;  // every slot's record, as the game reads it
    // The lengths the caller knows: a slot's record, then the read flags of entry 62.
    const CSystemDataFile::RecordSizes sizes{R, 40};
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint32_t>> entries;
        size_t tail;
        int entry;
        uint64_t bytes;
        uint32_t expected;
    };
    // The expected place is the lowest one from the header on where the new bytes touch no named
    // record, the entry's own old one included. A gap must hold all the bytes: from R to 2R fits a
    // record of R exactly, but from R to 2R - 1 is one byte short, so the answer moves to 3R - 1.
    // Records may overlap, and each still reserves its full length.
    const Case cases[] = {
        {"a slot's own record stays until it is replaced",
         {{0, kHeader}, {1, kHeader + R}, {2, kHeader + 2 * R}, {3, kHeader + 3 * R}},
         4 * R,
         3,
         R,
         kHeader + 4 * R},
        {"an entry inside the last record reserves its own whole length",
         {{0, kHeader},
          {1, kHeader + R},
          {2, kHeader + 2 * R},
          {3, kHeader + 3 * R},
          {5, kHeader + 3 * R + 100}},
         4 * R,
         5,
         R,
         kHeader + 4 * R + 100},
        {"an entry inside a middle record",
         {{0, kHeader}, {1, kHeader + R}, {2, kHeader + 2 * R}, {5, kHeader + R + 50}},
         3 * R,
         5,
         R,
         kHeader + 3 * R},
        {"two entries on one record", {{0, kHeader}, {5, kHeader}}, R, 5, R, kHeader + R},
        {"the place a record freed is taken again",
         {{0, kHeader}, {2, kHeader + 2 * R}},
         3 * R,
         0,
         R,
         kHeader + R},
        {"a gap too small is passed over",
         {{0, kHeader}, {2, kHeader + 2 * R - 1}},
         3 * R,
         1,
         R,
         kHeader + 3 * R - 1},
        {"the space behind the last record is reused", {{0, kHeader}}, 3 * R, 1, R, kHeader + R},
        {"read flags of a known length", {{62, kHeader}, {0, kHeader + 100}}, 2 * R, 1, 60, kHeader + 40},
        {"an extra flag area is as long as its count says",  // count 80: 4 + 10 bytes
         {{60, kHeader}, {0, kHeader + 100}},
         2 * R,
         1,
         14,
         kHeader + 14},
        {"an extra variable area too",  // count 80: 4 + 320 bytes
         {{61, kHeader}, {0, kHeader + 400}},
         2 * R,
         1,
         76,
         kHeader + 324},
    };
    for (const Case& c : cases) {
        WriteFile(c.tail, {});
        {
            CSystemDataFile data;
            ASSERT_TRUE(data.Open(path.c_str()));
            // Set here and not through WriteFile, whose initializer_list parameter cannot be made
            // from the case's vector.
            for (auto [entry, offset] : c.entries) data.directory[entry].offset = offset;
        }
        // Only the cases with entry 60 or 61 depend on it: 80 flags take 80 / 8 = 10 bytes and 80
        // variables take 80 * 4 = 320, each behind the four-byte count.
        PatchFile(kHeader, {80, 0, 0, 0});  // the count, where an extra area begins
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(path.c_str()));
        EXPECT_EQ(data.GetPlacementOffset(c.entry, c.bytes, sizes), c.expected) << c.what;
    }
}

TEST_F(SaveFileBoundsTest, UnknownLengthsReachTheNextRecordOrTheEnd) {
    WriteFile(3000, {{62, kHeader + 500}, {0, kHeader + 2000}});
    CSystemDataFile data;
    ASSERT_TRUE(data.Open(path.c_str()));
    // Read flags of an unknown length keep 500..2000; a slot record of unknown
    // length keeps everything up to the file's end.
    EXPECT_EQ(data.GetPlacementOffset(1, 500), kHeader);
    // One byte more than the gap of 500 in front of the read flags. Everything from there to the
    // end is reserved, so the record goes behind the file's last byte.
    EXPECT_EQ(data.GetPlacementOffset(1, 501), kHeader + 3000);
    const CSystemDataFile::RecordSizes known{100, 0};
    // Now the slot ends at 2100 and the space behind it is free. The 0 leaves the read flags'
    // length unknown, so they still reach up to 2000.
    EXPECT_EQ(data.GetPlacementOffset(1, 900, known), kHeader + 2100);
}

TEST_F(SaveFileBoundsTest, SwitchingAnEntryWritesOnlyTheBlockAndThatEntry) {
    WriteFile(100, {{4, kHeader}});
    CSystemDataFile data;
    ASSERT_TRUE(data.Open(path.c_str()));
    data.directory[9].offset = 12345;  // in memory only: not for this switch to write
    data.block.effectSpeed = 50;
    ASSERT_TRUE(data.SetRecordOffset(4, kHeader + 60));
    // Read while the object is still open, so the switch must have written to the file before it
    // returned.
    const std::vector<uint8_t> bytes = dir.Read("DOZIREDI.SAV");
    // Decodes an entry's offset from the raw bytes, low byte first, so the check does not go
    // through the class under test.
    auto entry = [&](int e) {
        const size_t at = 3344 + 64 * size_t(e);
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(entry(4), kHeader + 60);
    // The file still has the old zero, although the object holds 12345 for this entry.
    EXPECT_EQ(entry(9), 0u);
    EXPECT_EQ(bytes[kEffectSpeedAt], 50);
    EXPECT_EQ(data.directory[4].offset, kHeader + 60);
}

}  // namespace
