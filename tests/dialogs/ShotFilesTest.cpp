// Screenshot file names: the numbering, the proposal of a free or the oldest file,
// and the names a scenario may give.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "dialogs/ShotFiles.h"
#include "support/ScratchDir.h"

using namespace shot_files;

namespace {

void SetWriteTime(const std::string& path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

}  // namespace

TEST(ShotFiles, NumberingTable) {
    struct Case {
        uint32_t digits;
        bool hex;
        uint64_t n;
        const char* name;
        uint64_t max;
    };
    const Case cases[] = {
        {4, false, 2, "d/S0002.bmp", 9999},
        {4, false, 12345, "d/S2345.bmp", 9999},  // n mod (max + 1)
        {0, false, 0, "d/S0.bmp", 0},
        {0, false, 7, "d/S0.bmp", 0},
        {1, false, 9, "d/S9.bmp", 9},
        {3, true, 0xabc, "d/Sabc.bmp", 0xfff},  // lowercase
        {2, true, 0x1ff, "d/Sff.bmp", 0xff},
        {9, false, 999999999, "d/S999999999.bmp", 999999999},
        // Beyond 9 decimal or 7 hexadecimal digits the count is held there.
        {10, false, 5, "d/S000000005.bmp", 999999999},
        {255, false, 1234567890123, "d/S567890123.bmp", 999999999},
        {8, true, 0x12345678, "d/S2345678.bmp", 0xfffffff},
        {255, true, 1, "d/S0000001.bmp", 0xfffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatShotFileName("d/", "S", c.digits, c.hex, c.n), c.name);
        EXPECT_EQ(MaxFileNumber(c.digits, c.hex), c.max);
    }
}

TEST(ShotFiles, ProposesTheFirstFreeNumberFromOneLookAtTheFolder) {
    ScratchDir dir;
    const std::string folder = dir.Path() + "/";
    EXPECT_EQ(ProposeFileName(folder, "S", 4, false), folder + "S0000.bmp");
    dir.Write("S0000.bmp", "x");
    dir.Write("s0001.BMP", "x");  // names compare without case
    dir.Write("S0003.bmp", "x");
    dir.Write("S00002.bmp", "x");  // another width: another scheme
    dir.Write("T0002.bmp", "x");
    dir.MakeFolder("S0002.bmp");  // a folder is no file
    EXPECT_EQ(ProposeFileName(folder, "S", 4, false), folder + "S0002.bmp");
    const Proposal p = ProposeNumber(folder, "S", 4, false);
    EXPECT_EQ(p.number, 2u);
    EXPECT_FALSE(p.exists);
    // A missing folder: everything is free.
    EXPECT_EQ(ProposeFileName(dir.File("none"), "S", 2, true), dir.File("none") + "/S00.bmp");
}

TEST(ShotFiles, AllNumbersTakenProposesTheOldestLowestOnATie) {
    ScratchDir dir;
    const std::string folder = dir.Path() + "/";
    for (int i = 0; i < 10; ++i) SetWriteTime(dir.Write("P" + std::to_string(i) + ".bmp", "x"), 5000 + i);
    SetWriteTime(dir.File("P6.bmp"), 1000);
    SetWriteTime(dir.File("P3.bmp"), 1000);
    const Proposal p = ProposeNumber(folder, "P", 1, false);
    EXPECT_TRUE(p.exists);
    EXPECT_EQ(p.number, 3u);
    EXPECT_EQ(ProposeFileName(folder, "P", 1, false), folder + "P3.bmp");
}

TEST(ShotFiles, ManyDigitsNeedNoProbing) {
    // 9 digits offer 10^9 names; the answer comes from the folder's few entries.
    ScratchDir dir;
    dir.Write("G000000000.bmp", "x");
    dir.Write("G000000001.bmp", "x");
    EXPECT_EQ(ProposeFileName(dir.Path(), "G", 200, false), dir.Path() + "/G000000002.bmp");
    dir.Write("H0000000.bmp", "x");
    EXPECT_EQ(ProposeFileName(dir.Path(), "H", 8, true), dir.Path() + "/H0000001.bmp");
}

TEST(ShotFiles, PlainNames) {
    EXPECT_TRUE(IsPlainName(""));
    EXPECT_TRUE(IsPlainName("SHOT_"));
    EXPECT_TRUE(IsPlainName("a.b"));
    EXPECT_TRUE(IsPlainName("\x95\x5c"));  // a CP932 character whose trail byte is 0x5C
    for (const char* bad : {"../x", "..", "a/b", "/abs", "a\\b", "x..y", "tab\tname", "\x95\x5c\\"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsPlainName(bad));
    }
    EXPECT_FALSE(IsPlainName(std::string("a\0b", 3)));
}
