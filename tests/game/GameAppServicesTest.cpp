// The small services beside the application object: the owned string buffer,
// pattern counts, nested folder creation and CP932 character lengths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/FileUtil.h"
#include "io/StrBuf.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

TEST(StrBufTest, AssignCopiesAtMostNAndRefusesNull) {
    CStrBuf s;
    EXPECT_TRUE(s.Assign("abcdef", 3));
    EXPECT_STREQ(s.Get(), "abc");
    EXPECT_EQ(s.Length(), 3);
    EXPECT_TRUE(s.Assign("xy", 10));  // a longer n leaves the rest of the buffer zero
    EXPECT_STREQ(s.Get(), "xy");
    EXPECT_FALSE(s.Assign(nullptr, -1));
    EXPECT_STREQ(s.Get(), "xy");
}

TEST(StrBufTest, AppendConcatAndFindByte) {
    CStrBuf s;
    s.Append("SOFTWARE\\");  // an empty buffer simply takes the text
    s.Append(nullptr);
    s.Append("Game");
    EXPECT_STREQ(s.Get(), "SOFTWARE\\Game");
    CStrBuf joined = s.Concat("\\x");
    EXPECT_STREQ(joined.Get(), "SOFTWARE\\Game\\x");
    EXPECT_STREQ(s.Get(), "SOFTWARE\\Game");

    EXPECT_EQ(joined.FindByte('\\', 0), 8);
    EXPECT_EQ(joined.FindByte('\\', 9), 13);
    EXPECT_EQ(joined.FindByte('\\', 14), -1);
    EXPECT_EQ(joined.FindByte('S', joined.Length()), -1);  // start at the end finds nothing
    EXPECT_EQ(joined.FindByte('S', -1), -1);
    EXPECT_EQ(CStrBuf().FindByte('a', 0), -1);
}

class FileUtilTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    ScratchDir scratch;
    std::string dir = scratch.Path();
};

TEST_F(FileUtilTest, CountFilesMatchesPatternsWithoutCaseAndSkipsFolders) {
    Touch("SHOT000.BMP");
    Touch("shot001.bmp");
    Touch("shot01.bmp");
    Touch("readme");
    fs::create_directory(dir + "/shot002.bmp");
    struct Case {
        const char* pattern;
        int count;
    } cases[] = {
        {"shot???.bmp", 2}, {"SHOT*.BMP", 3}, {"*.*", 4}, {"*", 4}, {"readme.*", 1}, {"none*", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        std::string pattern = dir + "/" + c.pattern;
        EXPECT_EQ(CountFiles(pattern.c_str()), c.count) << c.pattern;
        EXPECT_EQ(FileExists(pattern.c_str()), c.count > 0) << c.pattern;
    }
    EXPECT_EQ(CountFiles((dir + "/missing/*").c_str()), 0);
}

TEST_F(FileUtilTest, CreateDirectoryPathMakesEachLevelAndStopsOnARealError) {
    std::string deep = dir + "/a/b/c";
    EXPECT_TRUE(CreateDirectoryPath(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateDirectoryPath((deep + "/").c_str()));  // existing levels are no error
    Touch("file");
    EXPECT_FALSE(CreateDirectoryPath((dir + "/file/sub").c_str()));
}

TEST(CharLengthSjisTest, LeadAndTrailTable) {
    struct Case {
        const char* bytes;
        int length;
    } cases[] = {
        {"A", 1},        {"\x82\xA0", 2},  // hiragana
        {"\x81\x40", 2},                   // ideographic space: lowest lead, lowest trail
        {"\xFC\xFC", 2},                   // highest lead and trail
        {"\x87\x40", 2},                   // NEC row 13
        {"\x82\x7F", 1},                   // 0x7F is no trail byte
        {"\x82\x3F", 1}, {"\x82", 1},      // lead byte at the end of the text
        {"\xA0\x40", 1},                   // 0xA0 is no lead byte
        {"\xB1", 1},                       // half-width katakana
        {"\xFD\x40", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharLengthSjis(c.bytes), c.length) << std::hex << int(uint8_t(c.bytes[0]));
}

TEST(GameDirectoryTest, DefaultIsTheDemoBesideTheExecutableAndTheCommandLineWins) {
    SetGameDirectory("");
    std::string def = GetExeDirectory();
    EXPECT_TRUE(def.size() > 10 && def.compare(def.size() - 10, 10, "demo-game/") == 0) << def;
    SetGameDirectory("/srv/game");
    EXPECT_EQ(GetExeDirectory(), "/srv/game/");
    SetGameDirectory("");
    EXPECT_EQ(GetExeBaseName(), "taleloom");
}
