// The wallpaper: the arrangement by the keys held, the gsettings command lines, and
// the answers with and without a desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/Wallpaper.h"
#include "support/ScratchDir.h"

using namespace wallpaper;

TEST(Wallpaper, KeyArrangementTable) {
    struct Case {
        bool c, n, t, s;
        Arrangement a;
    };
    // The first two flags both mean centred, alone or together. Any other mix of arrangements is
    // ambiguous and counts as no key at all, which keeps the present setting.
    const Case cases[] = {
        {true, false, false, false, Arrangement::kCentred},
        {false, true, false, false, Arrangement::kCentred},
        {true, true, false, false, Arrangement::kCentred},
        {false, false, true, false, Arrangement::kTiled},
        {false, false, false, true, Arrangement::kStretched},
        {false, false, false, false, Arrangement::kKeep},
        {true, false, true, false, Arrangement::kKeep},
        {false, true, false, true, Arrangement::kKeep},
        {false, false, true, true, Arrangement::kKeep},
        {true, true, true, true, Arrangement::kKeep},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ArrangementForKeys(k.c, k.n, k.t, k.s), k.a) << k.c << k.n << k.t << k.s;
}

TEST(Wallpaper, CommandLinesKeepThePathOneArgument) {
    // Slashes and dots stay, while the space and the shell's special characters become percent
    // codes. The quote must be encoded too, because the URI is later wrapped in single quotes.
    EXPECT_EQ(FileUri("/home/a b/x'y;$(rm).bmp"), "file:///home/a%20b/x%27y%3B%24%28rm%29.bmp");
    const auto commands = WallpaperCommands("/usr/bin/gsettings", "/tmp/S 0.bmp", Arrangement::kStretched);
    // Each inner list is one argument vector, so no shell splits the path. The inner single quotes
    // belong to the value, which gsettings reads as a string literal. The arrangement is set
    // before the two picture keys.
    const std::vector<std::vector<std::string>> expected = {
        {"/usr/bin/gsettings", "set", "org.gnome.desktop.background", "picture-options", "'stretched'"},
        {"/usr/bin/gsettings", "set", "org.gnome.desktop.background", "picture-uri",
         "'file:///tmp/S%200.bmp'"},
        {"/usr/bin/gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark",
         "'file:///tmp/S%200.bmp'"},
    };
    EXPECT_EQ(commands, expected);
    // Keeping the arrangement sets the picture only.
    EXPECT_EQ(WallpaperCommands("g", "/p.bmp", Arrangement::kKeep).size(), 2u);
}

TEST(Wallpaper, WithoutADesktopTheAnswerIsCouldNot) {
    ScratchDir dir;
    // The picture exists, so the refusals below can only come from the desktop or the missing
    // tool.
    const std::string picture = dir.Write("shot.bmp", "BM");
    EXPECT_FALSE(SetDesktopWallpaper(picture, Arrangement::kKeep, Desktop{"", "/usr/bin:/bin"}));
    EXPECT_FALSE(SetDesktopWallpaper(picture, Arrangement::kKeep, Desktop{"KDE", "/usr/bin:/bin"}));
    // A GNOME session without the tool in any absolute folder of the search path.
    dir.MakeFolder("empty");
    EXPECT_FALSE(
        SetDesktopWallpaper(picture, Arrangement::kKeep, Desktop{"ubuntu:GNOME", dir.File("empty")}));
    // An empty string means that no tool was found; relative folders in the search path are not
    // used.
    EXPECT_EQ(FindSettingsTool(Desktop{"GNOME", "relative/bin"}), "");
}

TEST(Wallpaper, RunsTheDesktopsToolOnlyForAnExistingFile) {
    ScratchDir dir;
    dir.MakeFolder("bin");
    const std::string log = dir.File("calls.log");
    const std::string tool =
        dir.Write("bin/gsettings", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log +
                                       "'\necho -- >> '" + log + "'\nexit ${FAIL:-0}\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    // The relative entry comes first and must be passed over to reach the tool in the absolute
    // folder.
    const Desktop gnome{"ubuntu:GNOME", "relative:" + dir.File("bin")};
    EXPECT_EQ(FindSettingsTool(gnome), tool);

    EXPECT_FALSE(SetDesktopWallpaper(dir.File("missing.bmp"), Arrangement::kKeep, gnome));
    // The missing picture has to be noticed before the first call, or the log would already hold
    // an arrangement change.
    EXPECT_TRUE(dir.Read("calls.log").empty());

    // The space and the semicolon would break the command if the path ever went through a shell.
    const std::string picture = dir.Write("a b;c.bmp", "BM");
    ASSERT_TRUE(SetDesktopWallpaper(picture, Arrangement::kTiled, gnome));
    const auto bytes = dir.Read("calls.log");
    const std::string uri = "'" + FileUri(picture) + "'";
    // The whole log is compared, which fixes the number of calls and their order as well as their
    // arguments. Tiled is written as 'wallpaper'.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "set\norg.gnome.desktop.background\npicture-options\n'wallpaper'\n--\n"
              "set\norg.gnome.desktop.background\npicture-uri\n" +
                  uri +
                  "\n--\n"
                  "set\norg.gnome.desktop.background\npicture-uri-dark\n" +
                  uri + "\n--\n");

    // The tool's failure is the answer.
    setenv("FAIL", "1", 1);
    EXPECT_FALSE(SetDesktopWallpaper(picture, Arrangement::kKeep, gnome));
    // The variable belongs to the whole test process and is inherited by the tools it starts, so
    // left set it would make later runs of this script fail.
    unsetenv("FAIL");
}
