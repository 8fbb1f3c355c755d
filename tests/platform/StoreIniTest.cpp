/*
 * Checks how settings are kept on disk and read back. SettingsStore writes each value as a file of
 * its own in a folder derived from XDG_CONFIG_HOME or HOME, and GetPrivateProfileString looks up
 * keys in an INI file. Each test works in a scratch folder, and the store tests point the
 * environment there before they make a store.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Ini.h"
#include "platform/SettingsStore.h"
#include "support/EnvFixture.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsStore, WritesEachValueAsItsOwnFileUnderTheConfigFolder) {
    ScratchDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    plat::SettingsStore store("Kavel\\Trial");
    EXPECT_EQ(store.Folder(), dir.Path() + "/taleloom/Kavel/Trial");
    // The zero bytes inside show that the value is stored by its length and not as a C string.
    const uint8_t pos[8] = {0x4E, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(store.SetBinary("WndPos", pos, sizeof pos), 0);
    EXPECT_EQ(ReadAll(store.Folder() + "/WndPos"), std::string(reinterpret_cast<const char*>(pos), 8));
    // Rewriting replaces the whole value.
    const uint8_t shorter[2] = {1, 2};
    ASSERT_EQ(store.SetBinary("WndPos", shorter, 2), 0);
    EXPECT_EQ(store.GetBinary("WndPos"), (std::vector<uint8_t>{1, 2}));
    // No file with the .new suffix may be left beside the value after a write.
    EXPECT_FALSE(fs::exists(store.Folder() + "/WndPos.new"));
    // An empty product puts the values straight into taleloom/.
    EXPECT_EQ(plat::SettingsStore("").Folder(), dir.Path() + "/taleloom");
}

TEST(SettingsStore, FallsBackToHomeAndRefusesNamesThatLeaveTheFolder) {
    ScratchDir dir;
    // A relative path here is passed over, so the folder comes from HOME and .config.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv home("HOME", dir.Path().c_str());
    plat::SettingsStore store("P");
    EXPECT_EQ(store.Folder(), dir.Path() + "/.config/taleloom/P");
    const uint8_t b = 1;
    // Names become file names, so separators of both kinds, dot names and the empty name are
    // refused with EINVAL before they can reach another path.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", ".hidden"})
        EXPECT_EQ(store.SetBinary(bad, &b, 1), EINVAL) << bad;
    // A product that climbs out of the config folder leaves Folder empty, and writes then fail.
    plat::SettingsStore escaping("..\\..\\etc");
    EXPECT_TRUE(escaping.Folder().empty());
    EXPECT_NE(escaping.SetBinary("x", &b, 1), 0);
    // A file where the folder should be: an error code, not a crash or a success.
    fs::create_directories(dir.Path() + "/.config/taleloom");
    std::ofstream(dir.Path() + "/.config/taleloom/Q", std::ios::binary).put('x');
    EXPECT_NE(plat::SettingsStore("Q").SetBinary("v", &b, 1), 0);
}

TEST(Ini, ReadsLikeGetPrivateProfileString) {
    ScratchDir dir;
    const std::string path = dir.Path() + "/taleloom.ini";
    // [Other] comes first and holds the same key with 9, so a lookup that ignored sections would
    // return 9 instead of 6.
    std::ofstream(path, std::ios::binary) << "; comment\r\n"
                                             "[Other]\r\n"
                                             "BGMTYPE=9\r\n"
                                             "[ StartUpInfo ]\r\n"
                                             "  bgmtype =  6  \r\n"
                                             "Quoted=\"  a b \"\r\n"
                                             "Empty=\r\n"
                                             "NoEquals\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"StartUpInfo", "BGMTYPE", "6"},  // names without regard to case or blanks
        {"startupinfo", "Quoted", "  a b "}, {"StartUpInfo", "Empty", ""}, {"StartUpInfo", "NoEquals", "def"},
        {"StartUpInfo", "Missing", "def"},   {"Absent", "BGMTYPE", "def"}, {"Other", "BGMTYPE", "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::GetPrivateProfileString(c.section, c.key, "def", path), c.want)
            << c.section << "/" << c.key;
    // A missing file gives the default, as a missing key does.
    EXPECT_EQ(plat::GetPrivateProfileString("StartUpInfo", "BGMTYPE", "0", dir.Path() + "/none.ini"), "0");

    char buf[4];
    // Four bytes hold three characters and the terminator. The value is cut to two blanks and an
    // a, and the result counts the characters without the terminator.
    EXPECT_EQ(plat::GetPrivateProfileString("StartUpInfo", "Quoted", "", buf, sizeof buf, path), 3u);
    EXPECT_STREQ(buf, "  a");
    // With size 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(plat::GetPrivateProfileString("x", "y", "", buf, 0, path), 0u);
}

}  // namespace
