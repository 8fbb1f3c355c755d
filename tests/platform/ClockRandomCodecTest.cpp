/*
 * Pins down platform helpers whose exact results matter: millisecond arithmetic across the 32-bit
 * wrap, a clock moved by hand, the random sequence and the CP932 conversions.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"

namespace {

TEST(Clock, SignedDifferenceAcrossWrap) {
    // 5 - 0xFFFFFFFB is 10 modulo 2^32; a plain comparison would put the later time first.
    EXPECT_EQ(plat::TimeDiff(5u, 0xFFFFFFFBu), 10);
    EXPECT_EQ(plat::TimeDiff(0xFFFFFFFBu, 5u), -10);
    EXPECT_GT(plat::TimeDiff(0x00000010u, 0xFFFFFFF0u), 17);
}

TEST(Clock, ManualClockDrivesNowAndSleep) {
    plat::ManualClock clock(0xFFFFFFF0u);
    EXPECT_EQ(plat::NowMs(), 0xFFFFFFF0u);
    plat::SleepMs(0x20);
    EXPECT_EQ(plat::NowMs(), 0x10u);
}

TEST(Random, ClassicSequence) {
    // State 1 becomes 1 * 214013 + 2531011 = 2745024, and shifting that right by 16 gives 41.
    plat::SeedRandom(1);
    // The classic generator seeded with 1 starts 41, 18467, 6334.
    EXPECT_EQ(plat::Random(), 41);
    EXPECT_EQ(plat::Random(), 18467);
    EXPECT_EQ(plat::Random(), 6334);
}

TEST(TextCodec, TitleAndNecRows) {
    const std::string title = plat::Sjis("カヴェル体験版");
    EXPECT_EQ(title, std::string("\x83\x4A\x83\x94\x83\x46\x83\x8B\x91\xCC\x8C\xB1\x94\xC5"));
    EXPECT_EQ(plat::Cp932ToUtf8(title), "カヴェル体験版");
    // NEC row 13: circled one and the roman numeral one.
    EXPECT_EQ(plat::Utf8ToCp932("①Ⅰ"), std::string("\x87\x40\x87\x54"));
    EXPECT_EQ(plat::Cp932CharToUnicode(0x8740), U'①');
    EXPECT_EQ(plat::Cp932CharToUnicode(0x41), U'A');
    // 0xFF is no valid second byte, and 0 reports that.
    EXPECT_EQ(plat::Cp932CharToUnicode(0x81FF), 0u);
}

}  // namespace
