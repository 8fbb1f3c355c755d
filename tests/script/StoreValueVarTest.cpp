/*
 * Checks how script operand words resolve to numbers and how the variable array behaves at its
 * limits, in memory and on file. The random cases run the engine generator and a separate copy of
 * it from the same seed, so both must draw in the same order. The file cases share a fixture that
 * lays out a small area with a guard value behind it, lets the array read or write part of it, and
 * compares the raw values afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "io/File.h"
#include "platform/Random.h"
#include "script/ScriptValue.h"
#include "script/StoreIo.h"
#include "script/VarArray.h"
#include "support/ScratchDir.h"

namespace {

// The engine generator, written out again so the expected numbers do not come
// from the code under test.
struct ReferenceRandom {
    // Unsigned, so the multiplication in Next wraps modulo 2^32, which the sequence depends on.
    uint32_t state;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    // Two 15-bit draws make one number, the first being the high part; swapping them would give
    // other results. The largest is 32767 * 32767 + 32767 = 1073709056, still below 2^31.
    int64_t Pair() {
        int64_t a = Next();
        return a * 32767 + Next();
    }
};

// Reads through Get, so an n beyond the array yields zeros instead of reading outside it.
std::vector<int32_t> Values(const CVarArray& vars, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(vars.Get(i));
    return out;
}

TEST(StoreValueWord, ResolvesLiteralsVariablesAndRandomBounds) {
    CVarArray vars;
    vars.Set(7, 42);
    vars.Set(8, -10);
    vars.Set(9, INT_MIN);
    vars.Set(2047, 99);

    constexpr uint32_t kSeed = 12345;
    struct Case {
        const char* what;
        ScriptValueWord word;
        int64_t randomBound;  // 0: not random, expected holds the value
        int32_t expected;
    };
    // Bit 31 selects a variable, bit 30 a random result, and the low 30 bits are a signed number.
    // 0x7FFFFFFA has bit 30 set and -6 below it, so it draws from -5 to 0; 0xC0000007 has both
    // bits and takes its bound, 42, from variable 7.
    const Case cases[] = {
        {"literal", 5, 0, 5},
        {"negative literal", 0x3FFFFFFDu, 0, -3},
        {"largest literal", 0x1FFFFFFFu, 0, 0x1FFFFFFF},
        {"smallest literal", 0x20000000u, 0, -0x20000000},
        {"variable", 0x80000007u, 0, 42},
        {"last variable", 0x80000000u | 2047, 0, 99},
        {"variable past the end", 0x80000000u | 2048, 0, 0},
        {"negative index", 0xBFFFFFFFu, 0, 0},
        {"random with zero bound", 0x40000000u, 0, 0},
        {"random below 6", 0x40000006u, 6, 0},
        {"random below -6", 0x7FFFFFFAu, -6, 0},
        {"random below a variable", 0xC0000007u, 42, 0},
        {"random below a negative variable", 0xC0000008u, -10, 0},
        {"random below INT_MIN", 0xC0000009u, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        // Reseeding for each case keeps the two generators in step, however many numbers the
        // earlier cases drew.
        plat::SeedRandom(kSeed);
        ReferenceRandom ref{kSeed};
        int32_t expected = c.expected;
        if (c.randomBound > 0) expected = static_cast<int32_t>(ref.Pair() % c.randomBound);
        // The bound is 64 bits wide because -INT_MIN does not fit in 32.
        if (c.randomBound < 0) expected = static_cast<int32_t>(-(ref.Pair() % -c.randomBound));
        int32_t got = vars.ResolveOperand(c.word);
        EXPECT_EQ(got, expected) << c.what;
        if (c.randomBound > 0) {
            EXPECT_TRUE(got >= 0 && got < c.randomBound) << c.what;
        } else if (c.randomBound < 0) {
            EXPECT_TRUE(got <= 0 && got > c.randomBound) << c.what;
        }
    }
}

TEST(StoreValueWord, RandomResultsCoverTheirRange) {
    plat::SeedRandom(7);
    CVarArray vars;
    std::vector<int> seen(5);
    for (int i = 0; i < 500; ++i) {
        int32_t v = vars.ResolveOperand(MakeScriptValue(-5, false, true));
        // Must stop the test on a bad value, since -v is the index into the five counters below.
        ASSERT_TRUE(v <= 0 && v > -5);
        seen[-v]++;
    }
    for (int hits : seen) EXPECT_GT(hits, 0);
}

TEST(StoreVarArray, IndexesOutsideAreIgnoredAndArithmeticWraps) {
    CVarArray vars;
    ASSERT_EQ(vars.GetCount(), 2048);
    vars.Set(-1, 5);
    vars.Set(2048, 5);
    vars.Inc(2048);
    vars.Dec(-1);
    EXPECT_EQ(vars.Get(-1), 0);
    EXPECT_EQ(vars.Get(2048), 0);
    // Shows that the write to 2048 was dropped and not clamped onto the last variable.
    EXPECT_EQ(vars.Get(2047), 0);
    vars.Set(0, INT_MAX);
    vars.Inc(0);
    EXPECT_EQ(vars.Get(0), INT_MIN);
    vars.Dec(0);
    EXPECT_EQ(vars.Get(0), INT_MAX);
}

TEST(StoreVarArray, ShrinkThenGrowKeepsTheHead) {
    CVarArray vars;
    // Storing i + 1 leaves no variable at zero, so the zeros found from 10 on after growing must
    // come from Resize and not from old contents.
    for (int i = 0; i < 2048; ++i) vars.Set(i, i + 1);
    ASSERT_TRUE(vars.Resize(10));
    EXPECT_EQ(vars.Get(9), 10);
    EXPECT_EQ(vars.Get(10), 0);
    ASSERT_TRUE(vars.Resize(2048));
    EXPECT_EQ(Values(vars, 10), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int i = 10; i < 2048; ++i) ASSERT_EQ(vars.Get(i), 0) << i;
}

TEST(StoreVarArray, FailedResizeLeavesAnEmptyStore) {
    for (int32_t n : {-1, CVarArray::kMaxCount + 1, INT_MAX}) {
        CVarArray vars;
        vars.Set(0, 3);
        EXPECT_FALSE(vars.Resize(n)) << n;
        EXPECT_EQ(vars.GetCount(), 0);
        vars.Set(0, 4);
        EXPECT_EQ(vars.Get(0), 0);
        // A failed Resize does not disable the array: it can be sized again, and variable 0 then
        // reads 0, neither the old 3 nor the ignored 4.
        EXPECT_TRUE(vars.Resize(4));
        EXPECT_EQ(vars.Get(0), 0);
    }
}

TEST(StoreVarArray, MoveAndFill) {
    struct Case {
        int32_t source, destination, n;
        std::vector<int32_t> expected;
    };
    // Overlapping runs move as if the source were copied out first: {0, 1, 3} gives 1 1 2 3, where
    // a plain ascending copy would give 1 1 1 1. A run that does not fit is refused whole, and
    // INT_MAX + 2 must not wrap into a valid index.
    const Case cases[] = {
        {0, 1, 3, {1, 1, 2, 3}},  {1, 0, 3, {2, 3, 4, 4}},
        {0, 2, 2, {1, 2, 1, 2}},  {0, 1, 4, {1, 2, 3, 4}},  // destination run leaves the array
        {-1, 0, 2, {1, 2, 3, 4}},                           // source starts outside
        {0, 0, 0, {1, 2, 3, 4}},  {INT_MAX, 0, 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        CVarArray vars;
        ASSERT_TRUE(vars.Resize(4));
        for (int i = 0; i < 4; ++i) vars.Set(i, i + 1);
        vars.Move(c.source, c.destination, c.n);
        EXPECT_EQ(Values(vars, 4), c.expected) << c.source << "->" << c.destination << " n=" << c.n;
    }

    CVarArray vars;
    ASSERT_TRUE(vars.Resize(4));
    // Unlike Move, Fill clips its run: start -2 with count 4 covers -2 to 1, so only variables 0
    // and 1 change. The INT_MAX count below likewise reaches just variable 3.
    vars.Fill(-2, 4, 7);
    EXPECT_EQ(Values(vars, 4), (std::vector<int32_t>{7, 7, 0, 0}));
    vars.Fill(3, INT_MAX, 9);
    EXPECT_EQ(Values(vars, 4), (std::vector<int32_t>{7, 7, 0, 9}));
}

class StoreFileTest : public ::testing::Test {
protected:
    // An area {u32 m, m values} followed by a guard value of the next record.
    void WriteArea(uint32_t m, uint32_t fill, uint32_t guard) {
        // Four bytes for the count, 4 * m for the values and four for the guard, so m = 4 gives 24
        // bytes.
        std::vector<uint8_t> bytes(4 + 4 * m + 4);
        store_io::PutU32(bytes.data(), m);
        for (uint32_t k = 0; k < m; ++k) store_io::PutU32(bytes.data() + 4 + 4 * k, fill);
        store_io::PutU32(bytes.data() + 4 + 4 * m, guard);
        dir.Write("area", bytes);
    }
    std::vector<uint32_t> AreaValues() {
        std::vector<uint8_t> bytes = dir.Read("area");
        std::vector<uint32_t> out;
        // Starts behind the count and runs to the end of the file, so the guard comes back as the
        // last element.
        for (size_t at = 4; at + 4 <= bytes.size(); at += 4) out.push_back(store_io::GetU32(&bytes[at]));
        return out;
    }
    // Opened without modeCreate because the area's existing bytes are needed: the range calls are
    // given no area size and have to find it in the file.
    bool OpenArea(CFile& file) { return file.Open(dir.File("area"), CFile::modeReadWrite); }

    ScratchDir dir;
};

TEST_F(StoreFileTest, WholeArrayRoundTrips) {
    CVarArray vars;
    ASSERT_TRUE(vars.Resize(3));
    vars.Set(0, -1);
    vars.Set(1, 0x01020304);
    vars.Set(2, INT_MIN);
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("all"), CFile::modeReadWrite | CFile::modeCreate));
        ASSERT_TRUE(vars.WriteAll(file));
    }
    // Values are stored low byte first with no count in front, so the reader has to be resized to
    // 3 before ReadAll.
    EXPECT_EQ(dir.Read("all"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0x80}));
    CVarArray back;
    ASSERT_TRUE(back.Resize(3));
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("all")));
    ASSERT_TRUE(back.ReadAll(file));
    EXPECT_EQ(Values(back, 3), Values(vars, 3));
}

TEST_F(StoreFileTest, RangeAtNeverWritesPastItsArea) {
    CVarArray vars;
    // Values from 100 to 109 cannot be confused with the zero fill or with the guard 0xEE, which
    // is 238.
    for (int i = 0; i < 10; ++i) vars.Set(i, 100 + i);
    struct Case {
        int32_t first, last, position;
        std::vector<uint32_t> expected;  // the 4 area values, then the guard
    };
    const Case cases[] = {
        {0, 1, 0, {100, 101, 0, 0, 0xEE}},
        {0, 9, 2, {0, 0, 100, 101, 0xEE}},    // clamped to what fits from position 2
        {-5, 0, 3, {0, 0, 0, 100, 0xEE}},     // negative first starts at variable 0
        {0, 3, 4, {0, 0, 0, 0, 0xEE}},        // position at the end
        {0, 3, -1, {0, 0, 0, 0, 0xEE}},       // negative position
        {3, 2, 0, {0, 0, 0, 0, 0xEE}},        // empty range
        {2046, 5000, 0, {0, 0, 0, 0, 0xEE}},  // first beyond the data's tail: zeros
    };
    for (const Case& c : cases) {
        WriteArea(4, 0, 0xEE);
        CFile file;
        ASSERT_TRUE(OpenArea(file));
        vars.WriteRangeAt(file, c.first, c.last, c.position);
        // The area is read while the file is still open, so the written values must not be waiting
        // in a buffer.
        EXPECT_EQ(AreaValues(), c.expected) << c.first << ".." << c.last << " @" << c.position;
    }
}

TEST_F(StoreFileTest, RangeAtReadsBackIntoItsVariables) {
    WriteArea(4, 0, 0xEE);
    {
        CVarArray vars;
        for (int i = 0; i < 4; ++i) vars.Set(i, i + 1);
        CFile file;
        ASSERT_TRUE(OpenArea(file));
        vars.WriteRangeAt(file, 0, 3, 0);
    }
    // A fresh array, so nonzero values in it can only have come from the file.
    CVarArray vars;
    CFile file;
    ASSERT_TRUE(OpenArea(file));
    // The area holds 1 2 3 4, so variables 10 to 12 receive 2 3 4. Variable 13 stays 0, although
    // the requested range runs to 20, because the guard must not be read as a value.
    vars.ReadRangeAt(file, 10, 20, 1);  // three fit from area position 1
    EXPECT_EQ(vars.Get(10), 2);
    EXPECT_EQ(vars.Get(12), 4);
    EXPECT_EQ(vars.Get(13), 0);
}

}  // namespace
