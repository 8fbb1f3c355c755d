#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "io/File.h"
#include "script/BitFlags.h"
#include "script/GameFlags.h"
#include "script/StoreIo.h"
#include "support/ScratchDir.h"

namespace {

std::string Pattern(const CGameFlags& flags, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += flags.TestBit(i) ? '1' : '0';
    return out;
}

void SetPattern(CGameFlags& flags, const std::string& bits, int from = 0) {
    for (size_t i = 0; i < bits.size(); ++i) flags.SetBit(from + int(i), bits[i] == '1' ? 1 : 0);
}

TEST(StoreGameFlags, ResizeKeepsBytesAndSmallSizesKeepOneByte) {
    CGameFlags flags;
    EXPECT_EQ(flags.GetCount(), 2048);
    EXPECT_EQ(flags.GetByteCount(), 256);
    flags.SetBit(0, 1);
    flags.SetBit(9, 1);
    ASSERT_TRUE(flags.Resize(1));
    EXPECT_EQ(flags.GetByteCount(), 1);
    EXPECT_TRUE(flags.TestBit(0));
    EXPECT_FALSE(flags.TestBit(1));
    ASSERT_TRUE(flags.Resize(0));
    EXPECT_EQ(flags.GetByteCount(), 1);
    EXPECT_FALSE(flags.TestBit(0));
    EXPECT_FALSE(flags.SetBit(0, 1));
    ASSERT_TRUE(flags.Resize(16));
    EXPECT_EQ(Pattern(flags, 10), "1000000000");  // byte 1 was dropped by Resize(1)

    EXPECT_FALSE(flags.Resize(-1));
    EXPECT_EQ(flags.GetCount(), 0);
    EXPECT_FALSE(flags.SetBit(0, 1));
    EXPECT_FALSE(flags.Resize(CGameFlags::kMaxCount + 1));
}

TEST(StoreGameFlags, OperationsAndRanges) {
    CGameFlags flags;
    ASSERT_TRUE(flags.Resize(8));
    EXPECT_TRUE(flags.SetBit(1, 1));
    EXPECT_TRUE(flags.SetBit(2, 2));
    EXPECT_TRUE(flags.SetBit(1, 2));
    EXPECT_TRUE(flags.SetBit(3, 7));  // unknown operation: nothing, but a valid index
    EXPECT_FALSE(flags.SetBit(8, 1));
    EXPECT_FALSE(flags.SetBit(-1, 1));
    EXPECT_EQ(Pattern(flags, 8), "00100000");

    EXPECT_TRUE(flags.SetRange(5, 4, 1));   // first > last: nothing to do
    EXPECT_FALSE(flags.SetRange(5, 9, 1));  // sets 5..7, stops at 8
    EXPECT_EQ(Pattern(flags, 8), "00100111");
    EXPECT_FALSE(flags.SetRange(-1, 3, 1));  // stops before touching anything
    EXPECT_EQ(Pattern(flags, 8), "00100111");
    EXPECT_TRUE(flags.SetRange(0, 7, 2));
    EXPECT_EQ(Pattern(flags, 8), "11011000");
}

TEST(StoreGameFlags, MoveRangeBothWays) {
    struct Case {
        int32_t source, destination, n;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, 3, "11010000"},  // from 1011....
        {1, 0, 3, "01110000"},
        {0, 6, 3, "10110000"},  // leaves the array: nothing
        {0, 4, 4, "10111011"},
    };
    for (const Case& c : cases) {
        CGameFlags flags;
        ASSERT_TRUE(flags.Resize(8));
        SetPattern(flags, "10110000");
        flags.MoveRange(c.source, c.destination, c.n);
        EXPECT_EQ(Pattern(flags, 8), c.expected) << c.source << "->" << c.destination;
    }
}

TEST(StoreGameFlags, ConditionModes) {
    // {first byte 0, count 1, mask 0x05}, then a group over byte 2 with mask 0x80.
    const std::vector<uint8_t> mask = {0, 0, 1, 0, 0x05, 2, 0, 1, 0, 0x80, 0xFF};
    struct Case {
        const char* flags;  // flags 0..23
        bool all, none, some, someClear;
    };
    const Case cases[] = {
        {"101000000000000000000001", true, false, true, false},
        {"111000000000000000000001", true, false, true, false},  // flag 1 is not masked
        {"100000000000000000000001", false, false, true, true},
        {"000000000000000000000000", false, true, false, true},
        {"000000001111111100000000", false, true, false, true},  // unmasked byte 1
    };
    for (const Case& c : cases) {
        CGameFlags flags;
        SetPattern(flags, c.flags);
        flags.SetCondition(4, mask.data(), int32_t(mask.size()));
        EXPECT_EQ(flags.TestCondition(4, 0), c.all) << c.flags;
        EXPECT_EQ(flags.TestCondition(4, 1), c.none) << c.flags;
        EXPECT_EQ(flags.TestCondition(4, 2), c.some) << c.flags;
        EXPECT_EQ(flags.TestCondition(4, 3), c.someClear) << c.flags;
        EXPECT_EQ(flags.TestCondition(4, 9), c.some) << c.flags;
        EXPECT_EQ(flags.TestCondition(4, -1), c.none) << c.flags;
    }
}

TEST(StoreGameFlags, EmptyMissingAndShortMasks) {
    CGameFlags flags;
    flags.SetBit(0, 1);
    const uint8_t empty[] = {0xFF};
    flags.SetCondition(0, empty, 1);
    EXPECT_TRUE(flags.TestCondition(0, 0));
    EXPECT_TRUE(flags.TestCondition(0, 1));
    EXPECT_FALSE(flags.TestCondition(0, 2));
    EXPECT_FALSE(flags.TestCondition(0, 3));

    EXPECT_FALSE(flags.TestCondition(1, 0));    // nothing stored
    EXPECT_FALSE(flags.TestCondition(100, 0));  // no such condition
    flags.SetCondition(100, empty, 1);          // ignored
    EXPECT_FALSE(flags.TestCondition(-1, 1));

    // A group announcing 3 bytes with only one present: the missing bytes are clear
    // mask bits, so only flag 0 is tested.
    const uint8_t cut[] = {0, 0, 3, 0, 0x01};
    flags.SetCondition(2, cut, sizeof cut);
    EXPECT_TRUE(flags.TestCondition(2, 0));
    EXPECT_FALSE(flags.TestCondition(2, 3));

    // A mask over bytes past the flag array tests clear flags there.
    const uint8_t beyond[] = {0xFE, 0xFF, 1, 0, 0x01, 0xFF};
    flags.SetCondition(3, beyond, sizeof beyond);
    EXPECT_FALSE(flags.TestCondition(3, 0));
    EXPECT_TRUE(flags.TestCondition(3, 1));

    // Replacing a condition takes a copy of the new bytes.
    std::vector<uint8_t> replaced = {0, 0, 1, 0, 0x02, 0xFF};
    flags.SetCondition(2, replaced.data(), int32_t(replaced.size()));
    replaced[4] = 0x01;
    EXPECT_FALSE(flags.TestCondition(2, 0));
}

class StoreFlagFileTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Bytes() { return dir.Read("f"); }
    ScratchDir dir;
};

TEST_F(StoreFlagFileTest, RunRoundTripsAndAShortRunClearsTheRest) {
    CGameFlags flags;
    SetPattern(flags, "1101000011", 10);
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("f"), CFile::modeReadWrite | CFile::modeCreate));
        flags.WriteRange(file, 10, 19);
    }
    EXPECT_EQ(Bytes(), (std::vector<uint8_t>{10, 0, 0, 0, 0x0B, 0x03}));

    CGameFlags back;
    SetPattern(back, "1111111111111111", 100);
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("f")));
        ASSERT_TRUE(back.ReadRange(file, 100, 109));
    }
    EXPECT_EQ(Pattern(back, 120).substr(100), "11010000111111110000");

    // Stored count 3, range of 8: flags 3..7 of the range are cleared.
    dir.Write("f", std::vector<uint8_t>{3, 0, 0, 0, 0xFF});
    CGameFlags shortRun;
    SetPattern(shortRun, "0000000011111111");
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("f")));
    ASSERT_TRUE(shortRun.ReadRange(file, 8, 15));
    EXPECT_EQ(Pattern(shortRun, 16), "0000000011100000");
}

TEST_F(StoreFlagFileTest, RangeAtStaysInsideItsArea) {
    CGameFlags flags;
    SetPattern(flags, "1111111111111111");
    struct Case {
        int32_t first, last, position;
        std::vector<uint8_t> expected;  // area bytes (m = 12 bits), then the next record's byte
    };
    const Case cases[] = {
        {0, 3, 2, {0x3C, 0x00, 0xAA}},
        {0, 15, 6, {0xC0, 0x0F, 0xAA}},   // clamped at bit 12
        {0, 15, 12, {0x00, 0x00, 0xAA}},  // position at the end
        {0, 15, -3, {0x00, 0x00, 0xAA}},
    };
    for (const Case& c : cases) {
        // The area's upper nibble of byte 1 is padding and must keep its bits.
        dir.Write("f", std::vector<uint8_t>{12, 0, 0, 0, 0x00, 0x00, 0xAA});
        {
            CFile file;
            ASSERT_TRUE(file.Open(dir.File("f"), CFile::modeReadWrite));
            flags.WriteRangeAt(file, c.first, c.last, c.position);
        }
        std::vector<uint8_t> got = Bytes();
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 4, got.end()), c.expected) << c.position;
    }

    // Writing clears bits too (read, modify, write), and reads come back.
    dir.Write("f", std::vector<uint8_t>{12, 0, 0, 0, 0xFF, 0x0F, 0xAA});
    CGameFlags some;
    SetPattern(some, "1010");
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("f"), CFile::modeReadWrite));
        some.WriteRangeAt(file, 0, 3, 4);
    }
    EXPECT_EQ(Bytes(), (std::vector<uint8_t>{12, 0, 0, 0, 0x5F, 0x0F, 0xAA}));
    CGameFlags back;
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("f")));
    EXPECT_TRUE(back.ReadRangeAt(file, 20, 40, 2));  // 10 bits fit from position 2
    EXPECT_EQ(Pattern(back, 32).substr(20), "111010111100");
    ASSERT_EQ(file.Seek(0, CFile::begin), 0);
    EXPECT_FALSE(back.ReadRangeAt(file, 0, 5, 12));  // nothing to read
}

TEST(StoreBitFlags, GrowsOnDemandWithinItsCap) {
    CBitFlags bits;
    EXPECT_EQ(bits.GetBitCount(), 2048u);
    EXPECT_FALSE(bits.GetBit(3000));
    bits.SetBit(3000, true);
    EXPECT_TRUE(bits.GetBit(3000));
    EXPECT_FALSE(bits.GetBit(2999));
    EXPECT_EQ(bits.GetByteSize(), 256u + 3008u / 8);  // a step of (3000 + 31) & ~31 bits
    bits.SetBit(3000, false);
    EXPECT_FALSE(bits.GetBit(3000));

    bits.SetBit(5, true);
    uint32_t before = bits.GetByteSize();
    EXPECT_FALSE(bits.Grow(uint64_t(1) << 40));
    bits.SetBit(0xFFFFFFFFu, true);  // out of reach: nothing changes
    EXPECT_EQ(bits.GetByteSize(), before);
    EXPECT_TRUE(bits.GetBit(5));
    EXPECT_FALSE(bits.GetBit(0xFFFFFFFFu));

    bits.Free();
    EXPECT_FALSE(bits.GetBit(5));
    bits.SetBit(5, true);  // grows a fresh block
    EXPECT_TRUE(bits.GetBit(5));
}

}  // namespace
