// Saved games: records in the save file, slot questions, loads that restart the
// script at "LOAD", and the EXT opcode that drives them from a scenario.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "VmFixture.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "res/SaveStrings.h"
#include "script/GameFlags.h"
#include "script/SaveSlots.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "support/ScratchDir.h"

namespace {

// Field positions of a save record, written out here from the record's table so
// that the engine's own constants are not what checks them.
constexpr size_t kHeader = 7376;
// The offsets follow from the parts before them: 16 bytes of time, then a 40-byte bitmap header
// and 96 x 72 pixels of 3 bytes (20736) end at 20792, and 160 bytes of game info end at 20952.
constexpr size_t kThumbAt = 16, kInfoAt = 20792, kFlagsAt = 20952;
// Flags round up to whole bytes, variables take 4 bytes each and 48 bytes close the record. 2048
// of both give 20952 + 256 + 8192 + 48 = 29448 bytes, 20 flags and 3 variables give 21015.
size_t RecordSize(size_t flags, size_t vars) { return kFlagsAt + (flags + 7) / 8 + 4 * vars + 48; }

// Reads a little-endian value byte by byte, so it works at unaligned offsets. Each byte is widened
// before its shift, because a top byte of 0x80 or more would otherwise be shifted into the sign
// bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Each test saves into a new file in its own scratch directory. The open file itself is the global
// theSystemData, which is shared by the whole program, so TearDown has to close it before the next
// test opens another.
class SaveSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        path = dir.File("DOZIREDI.SAV");
        ASSERT_TRUE(theSystemData.Open(path.c_str()));
        // A successful load continues at the scenario named "LOAD", so one is registered for every
        // test. A test that cares what runs after the load adds its own under the same name.
        h.AddScenario("LOAD", "HS 30, 1\nED\n");
    }
    void TearDown() override { theSystemData.Close(); }

    CScriptVM& vm() { return *h.vm; }
    // Reads the file from disk instead of asking the engine, so the checks see only what a save
    // really wrote.
    std::vector<uint8_t> FileBytes() const { return dir.Read("DOZIREDI.SAV"); }
    // The directory starts at byte 3344 with 64 bytes per entry, and the record's offset is the
    // first field of an entry. Slot 7's offset is therefore read at 3344 + 448 = 3792.
    uint32_t Entry(int slot) const { return U32(FileBytes(), 3344 + 64 * size_t(slot)); }
    // Overwrites bytes of the file behind the engine's back (times, damage).
    void Patch(size_t at, const std::vector<uint8_t>& bytes) const {
        // pwrite takes its own offset and leaves the handle's file position where the engine had
        // it.
        ASSERT_EQ(pwrite(theSystemData.GetHandle(), bytes.data(), bytes.size(), off_t(at)),
                  ssize_t(bytes.size()));
    }
    // Replaces the time at the start of a slot's record. The slot must have been saved before,
    // since the place comes from its directory entry.
    void PatchTime(int slot, uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                   uint16_t second) const {
        // The order is that of SYSTEMTIME: the day of the week sits between month and day, and
        // milliseconds come last. Both are written as 0.
        const uint16_t f[8] = {year, month, 0, day, hour, minute, second, 0};
        std::vector<uint8_t> b;
        // Low byte first: 2024 (0x07E8) becomes E8 07.
        for (uint16_t v : f) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        Patch(theSystemData.directory[slot].offset, b);
    }
    // Runs a scenario assembled from `text` as "START".
    void RunStart(const std::string& text) {
        // The assert ends only this helper and not the calling test, which goes on to its own
        // checks after a failure here.
        h.AddScenario("START", text);
        h.Run();
        ASSERT_FALSE(vm().IsStopped()) << vm().GetLastMessage();
    }

    ScratchDir dir;
    std::string path;
    VmFixture h;
};

// Follows the records by their offsets. With R the record size, slot 7 starts at the header's end
// and slot 2 at header + R; from then on slot 7 alternates between header + 2R and the header's
// end, while slot 2 must stay put.
TEST_F(SaveSlotTest, SavesGoWhereNoRecordLiesAndReuseTheSpaceTheyFree) {
    const size_t record = RecordSize(2048, 2048);
    ASSERT_TRUE(vm().SaveToSlot(7));
    EXPECT_EQ(Entry(7), kHeader);
    EXPECT_EQ(FileBytes().size(), kHeader + record);
    ASSERT_TRUE(vm().SaveToSlot(2));
    EXPECT_EQ(Entry(2), kHeader + record);
    // The old record of slot 7 stays until its entry has moved on; its place is
    // free afterwards and the next save takes it, so the file stops growing.
    const size_t expected[] = {kHeader + 2 * record, kHeader, kHeader + 2 * record, kHeader};
    for (int round = 0; round < 4; ++round) {
        vm().SetVariable(0, 42 + round);
        ASSERT_TRUE(vm().SaveToSlot(7));
        EXPECT_EQ(Entry(7), expected[round]) << round;
        const std::vector<uint8_t> bytes = FileBytes();
        EXPECT_EQ(bytes.size(), kHeader + 3 * record);
        // 2048 flags fill 256 bytes, so variable 0 lies 256 bytes behind the start of the flags.
        // Its changing value shows that the entry points at the new record and not at the old one.
        EXPECT_EQ(U32(bytes, Entry(7) + kFlagsAt + 256), uint32_t(42 + round));
        // The neighbour's entry must not move when slot 7 is written.
        EXPECT_EQ(Entry(2), kHeader + record);
    }
}

// Twenty flags do not fill whole bytes, so this also covers the rounding up to 3 bytes and
// variables that start at an unaligned offset.
TEST_F(SaveSlotTest, RecordBytesFollowTheLayout) {
    vm().Flags().Resize(20);
    vm().Variables().Resize(3);
    vm().Flags().SetBit(0, 1);
    vm().Flags().SetBit(9, 1);
    vm().Flags().SetBit(19, 1);
    vm().SetVariable(0, 7);
    vm().SetVariable(1, -2);
    vm().SetVariable(2, 0x12345678);
    vm().SetGameInfoTitle("Chapter one");
    vm().SetGameInfoExcerpt(std::string(100, 'x').c_str());
    // Taken before the save, to compare with the year in the record.
    const SYSTEMTIME before = GetLocalTime();
    ASSERT_TRUE(vm().SaveToSlot(0));

    const std::vector<uint8_t> f = FileBytes();
    ASSERT_EQ(f.size(), kHeader + RecordSize(20, 3));
    const size_t r = kHeader;
    EXPECT_EQ(U16(f, r + 0), before.wYear);
    EXPECT_GE(U16(f, r + 2), 1);
    EXPECT_LE(U16(f, r + 2), 12);
    EXPECT_LE(U16(f, r + 4), 6);  // day of week
    EXPECT_LE(U16(f, r + 14), 999);
    // Bitmap header: size 40, 96 x -72, 1 plane, 24 bits, BI_RGB, the rest zero.
    EXPECT_EQ(U32(f, r + kThumbAt), 40u);
    EXPECT_EQ(U32(f, r + kThumbAt + 4), 96u);
    EXPECT_EQ(int32_t(U32(f, r + kThumbAt + 8)), -72);
    EXPECT_EQ(U16(f, r + kThumbAt + 12), 1);
    EXPECT_EQ(U16(f, r + kThumbAt + 14), 24);
    for (size_t at = 16; at < 40; at += 4) EXPECT_EQ(U32(f, r + kThumbAt + at), 0u) << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[r + kInfoAt])), "Chapter one");
    // The excerpt field is 80 bytes, so 100 characters are cut to 79 and the last byte stays 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[r + kInfoAt + 80])), std::string(79, 'x'));
    EXPECT_EQ(f[r + kInfoAt + 159], 0);
    // 20 flags in 3 bytes, then the variables, then 48 zero bytes.
    EXPECT_EQ(f[r + kFlagsAt], 0x01);
    EXPECT_EQ(f[r + kFlagsAt + 1], 0x02);
    EXPECT_EQ(f[r + kFlagsAt + 2], 0x08);
    EXPECT_EQ(U32(f, r + kFlagsAt + 3), 7u);
    EXPECT_EQ(U32(f, r + kFlagsAt + 7), uint32_t(-2));
    EXPECT_EQ(U32(f, r + kFlagsAt + 11), 0x12345678u);
    // The variables end at 3 + 3 * 4 = 15 bytes behind the start of the flags. Comparing up to the
    // end of the file also proves that nothing follows the 48 zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(r + kFlagsAt + 15), f.end()),
              std::vector<uint8_t>(48, 0));
    // The engine's own size formula has to agree with the layout written out above, here 21015
    // bytes.
    EXPECT_EQ(int64_t(RecordSize(20, 3)), CSystemDataFile::GetSaveSlotSize(20, 3, false));
}

TEST_F(SaveSlotTest, LoadRestoresTheGameAndEntersLoad) {
    vm().Flags().SetBit(5, 1);
    vm().SetVariable(10, 123);
    vm().SetGameInfoTitle("saved");
    ASSERT_TRUE(vm().SaveToSlot(3));
    vm().Flags().SetBit(5, 0);
    // Set only after the save. The load must clear it again, so it has to replace all flags and
    // not just add the saved ones.
    vm().Flags().SetBit(6, 1);
    vm().SetVariable(10, 0);
    vm().SetGameInfoTitle("later");

    ASSERT_TRUE(vm().LoadFromSlot(3));
    EXPECT_TRUE(vm().Flags().TestBit(5));
    EXPECT_FALSE(vm().Flags().TestBit(6));
    EXPECT_EQ(vm().GetVariable(10), 123);
    GameInfo info;
    vm().GetGameInfo(&info);
    EXPECT_STREQ(info.title, "saved");
    // The load only places the script at the start of "LOAD"; the scenario has not run a step yet,
    // hence program counter 0.
    EXPECT_EQ(vm().GetScenarioName(), "LOAD");
    EXPECT_EQ(vm().GetProgramCounter(), 0u);
}

TEST_F(SaveSlotTest, DamagedOrMissingRecordsAreRefusedWithTheGameUnchanged) {
    ASSERT_TRUE(vm().SaveToSlot(3));
    // One byte short of the whole record: even the trailing bytes must be there.
    ASSERT_EQ(truncate(path.c_str(), off_t(kHeader + RecordSize(2048, 2048) - 1)), 0);
    // Values that differ from the saved ones, so a load that fails halfway and leaves part of the
    // record in the game would show.
    vm().SetVariable(10, 55);
    vm().SetGameInfoTitle("now");
    EXPECT_FALSE(vm().LoadFromSlot(3));
    EXPECT_EQ(vm().GetLastMessage(), plat::Sjis(res::kSaveLoadFailed));
    EXPECT_EQ(vm().GetVariable(10), 55);
    GameInfo info;
    vm().GetGameInfo(&info);
    EXPECT_STREQ(info.title, "now");
    // No scenario was started in this test, and the refused load must not enter "LOAD" either.
    EXPECT_EQ(vm().GetScenarioName(), "");

    // Slot 4 was never saved. That gets a different message from the damaged record above.
    EXPECT_FALSE(vm().LoadFromSlot(4));
    EXPECT_EQ(vm().GetLastMessage(), plat::Sjis(res::kSaveDataMissing));
    EXPECT_FALSE(vm().ReadSlotGameInfo(4, &info));
    SYSTEMTIME t;
    EXPECT_FALSE(vm().ReadSlotTime(4, &t));
    // A slot number below 0 is refused even with no place to put the result.
    EXPECT_FALSE(vm().ReadSlotGameInfo(-1, nullptr));
}

TEST_F(SaveSlotTest, WithoutASaveFileSavesFailWithTheirMessage) {
    theSystemData.Close();
    EXPECT_FALSE(vm().SaveToSlot(1));
    EXPECT_EQ(vm().GetLastMessage(), plat::Sjis(res::kSaveFailed));
    EXPECT_FALSE(IsSaveSlotUsed(theSystemData, 1));
    // Outside 0..59 nothing happens and nothing is said.
    h.vm->SaveToSlot(60);
    EXPECT_EQ(vm().GetLastMessage(), plat::Sjis(res::kSaveFailed));
}

TEST_F(SaveSlotTest, GameInfoReadFromDiskIsAlwaysTerminated) {
    ASSERT_TRUE(vm().SaveToSlot(1));
    // Fills both 80-byte texts without a single zero byte, so the terminators found below can only
    // come from the reader, which gives up the last character of each.
    Patch(theSystemData.directory[1].offset + kInfoAt, std::vector<uint8_t>(160, 'A'));
    GameInfo info;
    ASSERT_TRUE(vm().ReadSlotGameInfo(1, &info));
    EXPECT_EQ(std::strlen(info.title), 79u);
    EXPECT_EQ(std::strlen(info.excerpt), 79u);
}

TEST_F(SaveSlotTest, RecordThatGrewIsAppendedInsteadOfOverwritingItsNeighbour) {
    ASSERT_TRUE(vm().SaveToSlot(1));
    vm().SetVariable(0, 77);
    ASSERT_TRUE(vm().SaveToSlot(2));
    const std::vector<uint8_t> before = FileBytes();
    // With 3000 variables a record takes 33256 bytes instead of 29448, so slot 1's new record no
    // longer fits in front of slot 2.
    vm().Variables().Resize(3000);
    ASSERT_TRUE(vm().SaveToSlot(1));
    const std::vector<uint8_t> after = FileBytes();
    // Behind slot 2's record as the game now reads it (the longer size).
    EXPECT_EQ(Entry(1), Entry(2) + RecordSize(2048, 3000));
    EXPECT_EQ(after.size(), Entry(1) + RecordSize(2048, 3000));
    // Everything from slot 2's record to the old end of the file must be byte for byte the same.
    EXPECT_TRUE(std::equal(before.begin() + long(Entry(2)), before.end(), after.begin() + long(Entry(2))));
}

TEST_F(SaveSlotTest, LatestSlotIsTheNewestOfSlots0To49WithTiesToTheLower) {
    // No slot has been used yet, which is reported as -1.
    EXPECT_EQ(vm().FindLatestSaveSlot(), -1);
    for (int slot : {2, 4, 55}) ASSERT_TRUE(vm().SaveToSlot(slot));
    struct Case {
        std::vector<uint16_t> slot2, slot4;  // year, month, day, hour, minute, second
        int latest;
    };
    const Case cases[] = {
        {{2024, 5, 1, 10, 0, 0}, {2024, 5, 1, 10, 0, 0}, 2},   // same second
        {{2024, 5, 1, 10, 0, 0}, {2024, 5, 1, 10, 0, 1}, 4},   // a second later
        {{2024, 5, 2, 0, 0, 0}, {2024, 5, 1, 23, 59, 59}, 2},  // the date decides first
        {{2023, 12, 31, 9, 0, 0}, {2024, 1, 1, 8, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        PatchTime(2, c.slot2[0], c.slot2[1], c.slot2[2], c.slot2[3], c.slot2[4], c.slot2[5]);
        PatchTime(4, c.slot4[0], c.slot4[1], c.slot4[2], c.slot4[3], c.slot4[4], c.slot4[5]);
        PatchTime(55, 2099, 1, 1, 0, 0, 0);  // a quick save is never the latest
        EXPECT_EQ(vm().FindLatestSaveSlot(), c.latest) << c.slot2[2] << " " << c.slot4[5];
    }
    vm().StoreLatestSlot(9);
    // The last case above left slot 4 as the newest, and that number goes into variable 9.
    EXPECT_EQ(vm().GetVariable(9), 4);
}

TEST_F(SaveSlotTest, SectionOffsetsOfASlot) {
    vm().Flags().Resize(20);
    ASSERT_TRUE(vm().SaveToSlot(5));
    const uint32_t o = theSystemData.directory[5].offset;
    // Pairs of section number and expected file offset. Sections 6 and 7 are the flags and the
    // variables: 20 flags take 3 bytes, so the variables start at 20952 + 3 = 20955. Sections 0
    // and 5 have no offset and give 0.
    const std::pair<int, uint32_t> expected[] = {{1, o},         {2, o},         {3, o + 20792}, {4, o + 16},
                                                 {6, o + 20952}, {7, o + 20955}, {5, 0},         {0, 0}};
    for (auto [section, offset] : expected)
        EXPECT_EQ(vm().GetSlotSectionOffset(5, section), offset) << section;
    // An empty slot and a slot number out of range give 0 as well, which cannot be a real offset
    // because the header lies there.
    EXPECT_EQ(vm().GetSlotSectionOffset(6, 1), 0u);
    EXPECT_EQ(vm().GetSlotSectionOffset(61, 1), 0u);
}

TEST_F(SaveSlotTest, ExtCopiesSlotFlagsAndVariablesWithinTheSlotsData) {
    // Sets flags 2040, 2042, 2044 and 2046, so a copy that is off by one flag comes out inverted.
    for (int bit = 2040; bit < 2048; bit += 2) vm().Flags().SetBit(bit, 1);
    vm().Flags().SetBit(0, 1);
    for (int i = 0; i < 4; ++i) vm().SetVariable(2044 + i, 900 + i);
    ASSERT_TRUE(vm().SaveToSlot(3));
    // Done after the save: -7 marks the destinations, and any that still hold it afterwards were
    // not written.
    for (int i = 100; i < 130; ++i) vm().SetVariable(i, -7);
    RunStart(R"(
        EXT 3, 0, 100, 3, 2040, 10, 1    ; flags 2040.. into variables: 8 copied
        EXT 3, 0, 120, 3, -2, 4, 1       ; before the slot's first flag: skipped
        EXT 3, 0, 500, 3, 2040, 4, 0     ; into flags
        EXT 3, 1, 1000, 3, 2046, 5       ; variables: 2 copied
        EXT 3, 1, 2047, 3, 2044, 5       ; the destination reaches the end: 1 copied
        EXT 3, 0, 110, 4, 0, 4, 1        ; an empty slot: nothing
        ED
    )");
    // Ten flags were asked for from 2040 on, but the slot ends at 2047, so the last two
    // destinations keep their mark.
    const int expected[] = {1, 0, 1, 0, 1, 0, 1, 0, -7, -7};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(vm().GetVariable(100 + k), expected[k]) << k;
    EXPECT_EQ(vm().GetVariable(110), -7);
    // Reading starts at -2: the first two destinations are skipped, not shifted, and the slot's
    // flags 0 and 1 land in variables 122 and 123.
    const int fromStart[] = {-7, -7, 1, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vm().GetVariable(120 + k), fromStart[k]) << k;
    EXPECT_TRUE(vm().Flags().TestBit(500));
    EXPECT_FALSE(vm().Flags().TestBit(501));
    EXPECT_TRUE(vm().Flags().TestBit(502));
    EXPECT_EQ(vm().GetVariable(1000), 902);
    EXPECT_EQ(vm().GetVariable(1001), 903);
    EXPECT_EQ(vm().GetVariable(1002), 0);
    // Was 903 before the copy; 900 is the slot's variable 2044.
    EXPECT_EQ(vm().GetVariable(2047), 900);
}

TEST_F(SaveSlotTest, ExtReportsSlotUsageLatestSlotAndTime) {
    for (int slot : {0, 58}) ASSERT_TRUE(vm().SaveToSlot(slot));
    PatchTime(58, 2001, 2, 3, 4, 5, 6);
    RunStart(R"(
        EXT 3, 2, 10, 57, 6, 1       ; slots 57..59, stopping at 60
        HS 13, 99
        EXT 3, 2, 20, 0, 2, 0        ; into flags 20, 21
        EXT 3, 3, 30
        EXT 4, 58, 40, 41, 42, 43, 44, 45
        EXT 4, 7, 50, 51, 52, 53, 54, 55   ; empty: unchanged
        EXT 4, -1, 60, 61, 62, 63, 64, 65  ; the present time
        ED
    )");
    // Slots 57, 58 and 59 go into variables 10, 11 and 12, and only 58 has been saved.
    EXPECT_EQ(vm().GetVariable(10), 0);
    EXPECT_EQ(vm().GetVariable(11), 1);
    EXPECT_EQ(vm().GetVariable(12), 0);
    EXPECT_EQ(vm().GetVariable(13), 99);
    EXPECT_TRUE(vm().Flags().TestBit(20));
    EXPECT_FALSE(vm().Flags().TestBit(21));
    // Slot 58 lies outside the 0..49 that count for the latest save, which leaves slot 0.
    EXPECT_EQ(vm().GetVariable(30), 0);
    const int time[] = {2001, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vm().GetVariable(40 + i), time[i]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vm().GetVariable(50 + i), 0);
    EXPECT_EQ(vm().GetVariable(60), GetLocalTime().wYear);
}

TEST_F(SaveSlotTest, ExtUnknownSubOperationsEndAtOnce) {
    RunStart(R"(
        OP 0xEF, b:0
        OP 0xEF, b:9, v:1
        OP 0xEF, b:255
        EXT 7, 99, 1          ; screen ids outside 0..6 do nothing
        EXT 8, 9, "a", "b"
        HS 5, 1
        ED
    )");
    // Set by the last instruction before ED, so it is 1 only if the script got past each of the
    // operations before it.
    EXPECT_EQ(vm().GetVariable(5), 1);
}

TEST_F(SaveSlotTest, StoredOptionsReachTheirControlsVariables) {
    // (page, group, control) -> control; the stored value at that place.
    struct Control {
        // The place of the stored value: 6 groups to a page and 24 controls to a group. Page 4,
        // group 5, control 23 is value (4 * 6 + 5) * 24 + 23 = 719.
        int page, group, item;
        CScriptVM::OptionControlRef ref;
        int32_t stored;
    };
    const std::vector<Control> controls = {
        {0, 0, 0, {0, 10, 0, false}, -1},               // radio not selected
        {0, 0, 1, {0, 10, 0, false}, 1},                // radio selected: its item
        {1, 2, 3, {1, 11, 0, false}, 1},                // check box
        {4, 5, 23, {2, 12, 13, true}, 65536 + 0xFFFB},  // checked slider at -5
        {2, 0, 0, {2, 14, 15, false}, -300},            // plain slider
    };
    // The lookup holds a reference to the local table, so stored options may only be applied while
    // this test body runs. Returning false means that there is no control at that place.
    vm().SetOptionControlLookup([&](int page, int group, int item, CScriptVM::OptionControlRef& out) {
        for (const Control& c : controls) {
            if (c.page == page && c.group == group && c.item == item) {
                out = c.ref;
                return true;
            }
        }
        return false;
    });
    for (const Control& c : controls)
        theSystemData.block.optionValues[(c.page * 6 + c.group) * 24 + c.item] = c.stored;
    // The plain slider's entry names variable 15 too, but has no check mark to store there, so
    // this 8 must survive.
    vm().SetVariable(15, 8);
    vm().ApplyStoredOptions();
    EXPECT_EQ(vm().GetVariable(10), 1);
    EXPECT_EQ(vm().GetVariable(11), 1);
    // The checked slider packs two values: the low 16 bits 0xFFFB are -5 when read as signed, and
    // the 65536 above them is the check mark that goes into variable 13.
    EXPECT_EQ(vm().GetVariable(12), -5);
    EXPECT_EQ(vm().GetVariable(13), 1);
    EXPECT_EQ(vm().GetVariable(14), -300);
    EXPECT_EQ(vm().GetVariable(15), 8);
}

// A scenario saves into slot 3 with EXT, changes its variables, loads slot 3 from
// inside a gosub of a sub-scenario, and "LOAD" checks what came back.
TEST_F(SaveSlotTest, ScenarioSavesChangesAndLoadsItsGameBack) {
    // Takes the place of the fixture's "LOAD". Variable 20 becomes 1 only if both saved values are
    // back.
    h.AddScenario("LOAD", R"(
        IF v0 == 5 && v1 == 7 set 20 = 1
        ED
    )");
    h.AddScenario("SUB", R"(
        JS deep
        SRET
deep:   EXT 2, 3
        RT
    )");
    RunStart(R"(
        HLN 99
        HS 0, 5
        HS 1, 7
        EXT 1, 3, -1
        HS 0, 99
        HS 1, 98
        LSBS "SUB"
        ED
    )");
    EXPECT_EQ(vm().GetScenarioName(), "LOAD");
    EXPECT_EQ(vm().GetVariable(20), 1);
    // The load came from one gosub inside one sub-scenario, and both levels are still there
    // afterwards: loading does not unwind them.
    EXPECT_EQ(vm().GetGosubDepth(), 1);
    EXPECT_EQ(vm().GetSubScenarioDepth(), 1);

    // The file, read on its own: slot 3's record with the saved variables.
    const std::vector<uint8_t> f = FileBytes();
    const uint32_t at = U32(f, 3344 + 64 * 3);
    ASSERT_EQ(at, kHeader);
    // HLN 99 left variables 0..99, so the record holds 100 of them and takes 21656 bytes.
    ASSERT_EQ(f.size(), at + RecordSize(2048, 100));
    EXPECT_EQ(U32(f, at + kFlagsAt + 256), 5u);
    EXPECT_EQ(U32(f, at + kFlagsAt + 256 + 4), 7u);
}

}  // namespace
