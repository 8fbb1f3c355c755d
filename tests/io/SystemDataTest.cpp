/*
 * Checks the system data file through a real file on disk: each fixture test opens CSystemDataFile
 * on a path in its own scratch directory, changes the public block and directory fields or calls
 * the offset methods, then reads the raw bytes back independently. Changes to the fields reach the
 * disk when the object is closed or destroyed, while SetRecordOffset writes at once. The literal
 * offsets pin the format: an option table from byte 8, a directory of 63 entries of 64 bytes from
 * byte 3344, and records from 3344 + 63 * 64 = 7376 on.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "io/File.h"
#include "io/SystemDataFile.h"
#include "support/ScratchDir.h"

namespace {

// Stores the lowest byte first whatever the host's byte order, so 7376 (0x1CD0) becomes D0 1C 00
// 00. A position past the end makes at() throw, which fails the test.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = uint8_t(v >> (8 * k));
}

// The header of a new file, laid out from the format's field table.
std::vector<uint8_t> ExpectedNewHeader() {
    std::vector<uint8_t> bytes(7376, 0);
    PutU32(bytes, 0, 7376);
    PutU32(bytes, 4, 63);
    for (size_t i = 8; i < 2888; ++i) bytes[i] = 0xFF;  // 720 option values of -1
    bytes[2888] = 13;                                   // auto-advance speed
    bytes[2891] = 1;                                    // skip button runs the already-read skip
    for (size_t i = 3088; i < 3343; ++i) bytes[i] = 3;  // every character's voice on
    return bytes;
}

class SystemDataTest : public ::testing::Test {
protected:
    std::string SavePath() const { return dir.File("DOZIREDI.SAV"); }
    // GoogleTest builds a new fixture for each test, so no save file carries over. Data files
    // declared in a test body are destroyed before this member, so their final write still finds
    // the directory.
    ScratchDir dir;
};

TEST_F(SystemDataTest, NewFileIsWrittenInFullAtCreation) {
    CSystemDataFile data;
    ASSERT_TRUE(data.Open(SavePath().c_str()));
    EXPECT_EQ(dir.Read("DOZIREDI.SAV"), ExpectedNewHeader());  // before any close
    EXPECT_EQ(data.block.optionValues[0], -1);
    EXPECT_EQ(data.block.autoSpeed, 13);
    // The descriptor must not leak into a program started with exec, which would keep the save
    // file open there.
    EXPECT_TRUE(fcntl(data.GetHandle(), F_GETFD) & FD_CLOEXEC);
    data.Close();
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(dir.Read("DOZIREDI.SAV"), ExpectedNewHeader());
}

TEST_F(SystemDataTest, BlockAndDirectoryChangesRoundTrip) {
    {
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(SavePath().c_str()));
        // Index 365, so the value starts at byte 8 + 4 * 365 = 1468. Its two halves differ and are
        // both non-zero, so a swapped byte order or a field cut to 16 bits would show up in the
        // file.
        data.block.optionValues[(2 * 6 + 3) * 24 + 5] = 0x00010037;
        data.block.effectSpeed = 50;
        data.block.quickWithoutAsking = 1;
        data.block.voiceFlags[254] = 0;
        // 9000 lies beyond the 7376 bytes of this file. The directory is stored and loaded as it
        // stands; the range check belongs to GetRecordOffset, so the value has to survive the
        // reload.
        data.directory[61].offset = 9000;
    }  // the destructor writes back
    std::vector<uint8_t> bytes = dir.Read("DOZIREDI.SAV");
    // An assertion that stops the test, since the indexing below would run off a shorter vector.
    ASSERT_EQ(bytes.size(), 7376u);
    size_t option = 8 + 4 * ((2 * 6 + 3) * 24 + 5);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + option, bytes.begin() + option + 4),
              (std::vector<uint8_t>{0x37, 0, 1, 0}));
    EXPECT_EQ(bytes[2889], 50);
    EXPECT_EQ(bytes[2893], 1);
    EXPECT_EQ(bytes[3342], 0);
    EXPECT_EQ(bytes[3344 + 61 * 64] | (bytes[3344 + 61 * 64 + 1] << 8), 9000);

    CSystemDataFile again;
    ASSERT_TRUE(again.Open(SavePath().c_str()));
    EXPECT_EQ(again.block.optionValues[(2 * 6 + 3) * 24 + 5], 0x00010037);
    EXPECT_EQ(again.block.optionValues[0], -1);
    EXPECT_EQ(again.block.effectSpeed, 50);
    EXPECT_EQ(again.block.voiceFlags[253], 3);
    EXPECT_EQ(again.directory[61].offset, 9000u);
}

TEST_F(SystemDataTest, ShortFileReadsAsZerosAndIsWrittenBackWhole) {
    std::vector<uint8_t> shortFile(100);
    // The pattern also fills the first eight bytes, so the size and count found after opening
    // can't have come from the file. The values wrap from 0xFF to 0 at i = 96.
    for (size_t i = 0; i < shortFile.size(); ++i) shortFile[i] = uint8_t(0xA0 + i);
    dir.Write("DOZIREDI.SAV", shortFile);
    {
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(SavePath().c_str()));
        // The fixed header fields are restored; areas are placed from them.
        EXPECT_EQ(data.block.headerSize, 7376u);
        EXPECT_EQ(data.block.entryCount, 63u);
        const auto* raw = reinterpret_cast<const uint8_t*>(&data.block);
        EXPECT_EQ(std::vector<uint8_t>(raw + 8, raw + 100),
                  std::vector<uint8_t>(shortFile.begin() + 8, shortFile.end()));
        EXPECT_EQ(std::vector<uint8_t>(raw + 100, raw + sizeof data.block), std::vector<uint8_t>(3244, 0));
        for (int e = 0; e < 63; ++e) EXPECT_EQ(data.directory[e].offset, 0u);
        EXPECT_EQ(data.GetWriteOffset(0), 7376u);  // a record never lands inside the header
    }
    std::vector<uint8_t> back = dir.Read("DOZIREDI.SAV");
    ASSERT_EQ(back.size(), 7376u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 8, back.begin() + 100),
              std::vector<uint8_t>(shortFile.begin() + 8, shortFile.end()));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 100, back.end()), std::vector<uint8_t>(7276, 0));
}

TEST_F(SystemDataTest, RecordOffsetsAreValidatedAndWrittenRecordFirst) {
    CSystemDataFile data;
    ASSERT_TRUE(data.Open(SavePath().c_str()));
    // Slot 7 of a file without records goes to 7376.
    uint32_t at = data.GetWriteOffset(7);
    ASSERT_EQ(at, 7376u);
    {
        // Writes through the descriptor that data owns. The wrapper is gone before data is used
        // again, and SetRecordOffset below still needs the descriptor open.
        CFile shared(data.GetHandle());
        ASSERT_EQ(shared.Seek(at, CFile::begin), int64_t(at));
        std::vector<uint8_t> record(100, 0x5A);
        ASSERT_TRUE(shared.Write(record.data(), uint32_t(record.size())));
    }
    EXPECT_EQ(data.GetRecordOffset(7, 100), 0u);  // not in the directory yet
    // The entry is set only after the record's bytes are in the file. In the opposite order, a
    // stop between the two steps would leave the directory pointing at data that isn't there.
    ASSERT_TRUE(data.SetRecordOffset(7, at));
    EXPECT_EQ(dir.Read("DOZIREDI.SAV")[3344 + 7 * 64 + 1], 7376 >> 8);  // on disk at once
    // A new record never covers the one it replaces: both go behind it.
    EXPECT_EQ(data.GetPlacementOffset(7, 100, {100, 0}), 7476u);
    EXPECT_EQ(data.GetWriteOffset(7), 7476u);
    EXPECT_EQ(data.GetWriteOffset(8), 7476u);

    struct Case {
        int entry;
        uint32_t offset;
        uint64_t size;
        uint32_t expected;
    };
    // The file is 7476 bytes long here. A record may end exactly there (7376 + 100, 7400 + 76) but
    // not one byte later, and may not start inside the header (7375). An empty record at the very
    // end is accepted, while offset 0 means no record. 0xFFFFFFFF + 1 would wrap to 0 in 32 bits,
    // so the sum has to be checked in a wider type or without adding.
    const Case cases[] = {
        {7, 7376, 100, 7376}, {7, 7376, 101, 0},  {7, 7375, 1, 0},        {7, 100, 4, 0},
        {7, 0, 0, 0},         {7, 7476, 0, 7476}, {7, 0xFFFFFFFFu, 1, 0}, {62, 7400, 76, 7400},
    };
    for (const Case& c : cases) {
        data.directory[c.entry].offset = c.offset;
        EXPECT_EQ(data.GetRecordOffset(c.entry, c.size), c.expected) << c.offset << "+" << c.size;
    }
    EXPECT_EQ(data.GetRecordOffset(-1, 0), 0u);
    EXPECT_EQ(data.GetRecordOffset(63, 0), 0u);
    EXPECT_FALSE(data.SetRecordOffset(63, 7376));
}

TEST_F(SystemDataTest, SecondOpenFailsAndNoFileIsHarmless) {
    CSystemDataFile first;
    ASSERT_TRUE(first.Open(SavePath().c_str()));
    CSystemDataFile second;
    EXPECT_FALSE(second.Open(SavePath().c_str()));
    CSystemDataFile missing;
    EXPECT_FALSE(missing.Open(dir.File("no/such/folder/DOZIREDI.SAV").c_str()));
    // Both a refused and a failed open must leave an object whose methods report failure, and
    // whose Close can be called without a file.
    for (CSystemDataFile* none : {&second, &missing}) {
        EXPECT_FALSE(none->IsOpen());
        EXPECT_EQ(none->GetHandle(), -1);
        EXPECT_EQ(none->GetRecordOffset(0, 0), 0u);
        EXPECT_EQ(none->GetWriteOffset(0), 0u);
        EXPECT_FALSE(none->SetRecordOffset(0, 7376));
        EXPECT_FALSE(none->WriteHeader());
        EXPECT_EQ(none->GetFileLength(), -1);
        none->Close();
    }
    first.Close();
    EXPECT_TRUE(second.Open(SavePath().c_str()));
}

TEST(SystemDataSizes, SlotSizeHeaderSizeAndPath) {
    EXPECT_EQ(CSystemDataFile::GetSaveSlotSize(2048, 2048, false), 29448);
    EXPECT_EQ(CSystemDataFile::GetSaveSlotSize(2048, 2048, true), 29448 * 60);
    EXPECT_EQ(CSystemDataFile::GetSaveSlotSize(1, 0, false), 21001);
    EXPECT_EQ(CSystemDataFile::GetSaveHeaderSize(true), 7376u);
    EXPECT_EQ(CSystemDataFile::GetSaveHeaderSize(false), 4u);

    char buffer[64];
    EXPECT_EQ(CSystemDataFile::GetSaveFilePath("/games/demo/", buffer, sizeof buffer), 24u);
    EXPECT_STREQ(buffer, "/games/demo/DOZIREDI.SAV");
    // The missing slash is added, so both spellings give 12 + 12 = 24 characters.
    EXPECT_EQ(CSystemDataFile::GetSaveFilePath("/games/demo", buffer, sizeof buffer), 24u);
    char small[10];
    // Filled with non-zero bytes so that a missing terminator can't go unnoticed. Ten bytes hold
    // nine characters and the terminator, and the result is the length stored, not the length
    // needed.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(CSystemDataFile::GetSaveFilePath("/games/demo/", small, sizeof small), 9u);
    EXPECT_EQ(std::string(small, 10), std::string("/games/de") + '\0');
}

}  // namespace
