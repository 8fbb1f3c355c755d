// Start-up of the application object: the INI's music line, the display checks
// and the window position, and the values written at exit.
#include <fstream>

#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/Sjis.h"
#include "res/AppText.h"
#include "support/GameWndFixture.h"

// The lowest set bit wins: "6" is binary 110 and gives 2, "12abc" is read as 12, binary 1100, and
// gives 4. "8" has none of the bits 1, 2 and 4, so it ends at 1, as do "0", text with no leading
// number and a missing file.
TEST_F(GameFolderTest, BgmTypeFollowsTheFirstSetBitOfTheIniNumber) {
    struct Case {
        const char* ini;  // null: no INI file at all
        uint8_t bgmType;
    } cases[] = {
        {"3", 1}, {"6", 2}, {"4", 4}, {"8", 1}, {"0", 1}, {"x2", 1}, {"12abc", 4}, {nullptr, 1},
    };
    for (const Case& c : cases) {
        // Removed for each row, or the null row would still find the INI of the row before it.
        std::filesystem::remove(game + "/taleloom.ini");
        if (c.ini) WriteFile("taleloom.ini", std::string("[StartUpInfo]\nBGMTYPE=") + c.ini + "\n");
        theApp.ResetToConstructed();
        theApp.LoadDefaults();
        EXPECT_EQ(theApp.bgmType, c.bgmType) << (c.ini ? c.ini : "no ini");
    }
}

// Each axis is placed on its own: 800x480 gets x 78 but y 0, and still counts as full screen
// because both sides must exceed 640x480.
TEST_F(GameFolderTest, DisplayChecksChooseTheModeAndTheWindowPlace) {
    struct Case {
        int width, height, bits;
        bool starts;
        uint8_t fullScreen;
        int32_t x, y;
    } cases[] = {
        {640, 480, 32, true, 1, 0, 0},    // not larger than 640x480: full screen
        {800, 600, 32, true, 0, 78, 50},  // larger: a window placed by the formula
        {800, 480, 16, true, 1, 78, 0},   // wider but not taller is not larger
        {320, 240, 32, true, 1, 0, 0},    // a small desktop keeps the window on it
        {640, 480, 8, false, 0, 0, 0},    // too few colours
    };
    for (const Case& c : cases) {
        plat::headless::Reset();
        // The desktop has to be in place before CheckDisplay, which judges this row's size and
        // colour depth.
        plat::headless::SetDesktop(c.width, c.height, c.bits);
        theApp.ResetToConstructed();
        theApp.LoadDefaults();
        bool ok = theApp.CheckDisplay();
        EXPECT_EQ(ok, c.starts) << c.width << "x" << c.height << "x" << c.bits;
        if (!c.starts) {
            ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
            EXPECT_EQ(plat::headless::MessageBoxes()[0].textCp932, plat::Sjis(res::app::kTooFewColours));
            EXPECT_EQ(plat::headless::MessageBoxes()[0].captionCp932, plat::Sjis(res::app::kWarningCaption));
            // A refused display is judged by its one message box alone; the mode and position in
            // its row are not compared.
            continue;
        }
        EXPECT_EQ(theApp.fullScreen, c.fullScreen) << c.width;
        EXPECT_EQ(theApp.windowX, c.x) << c.width;
        EXPECT_EQ(theApp.windowY, c.y) << c.width;
        EXPECT_TRUE(theApp.displayCaps & 1);
    }
}

TEST_F(GameFolderTest, VoiceStartsOffWithoutAVoiceKind) {
    theApp.LoadDefaults();
    EXPECT_EQ(theApp.voiceOn, 0);
    EXPECT_EQ(theApp.voiceAvailable, 0);
    EXPECT_EQ(theApp.folder[3], theApp.folder[1]);

    // The folder alone turns voice on; the settings are loaded afresh because the first load has
    // already decided without it.
    std::filesystem::create_directory(game + "/voice");  // any case, as on the original
    theApp.ResetToConstructed();
    theApp.LoadDefaults();
    EXPECT_EQ(theApp.voiceOn, 1);
    EXPECT_EQ(theApp.voiceAvailable, 1);
    EXPECT_EQ(theApp.title, plat::Sjis("カヴェル体験版"));
}

// WndPos holds x then y as little-endian 32-bit numbers: -3 is 0xFFFFFFFD and is stored as FD FF
// FF FF. UserSetup is one byte per setting, with the levels 10, 20 and 255 at bytes 5 to 7 and the
// message speed after them.
TEST_F(GameFolderTest, SaveSettingsWritesWndPosAndUserSetupBytes) {
    theApp.LoadDefaults();
    theApp.windowX = -3;  // a window dragged past the left edge stays signed
    theApp.windowY = 0x01020304;
    theApp.fullScreen = 1;
    theApp.voiceOn = 0;
    theApp.seOn = 1;
    theApp.bgmOn = 1;
    theApp.voiceLevel = 10;
    theApp.seLevel = 20;
    theApp.bgmLevel = 255;
    theApp.messageSpeed = 64;
    theApp.textShown = 0;
    theApp.SaveSettings();

    plat::SettingsStore store("");
    auto wndPos = store.GetBinary("WndPos");
    ASSERT_TRUE(wndPos.has_value());
    EXPECT_EQ(*wndPos, (std::vector<uint8_t>{0xFD, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
    auto userSetup = store.GetBinary("UserSetup");
    ASSERT_TRUE(userSetup.has_value());
    EXPECT_EQ(*userSetup, (std::vector<uint8_t>{1, 0, 0, 1, 1, 10, 20, 255, 64, 0}));
    EXPECT_EQ(store.Folder(), root + "/config/taleloom");
}

TEST_F(GameFolderTest, SaveSettingsIgnoresAStoreThatCannotBeWritten) {
    theApp.LoadDefaults();
    // The settings folder is config/taleloom beside the game folder, so a plain file named config
    // keeps it from being created.
    WriteFile("../config", "a file where the folder should be");
    theApp.SaveSettings();  // nothing written, nothing thrown
    EXPECT_FALSE(plat::SettingsStore("").GetBinary("WndPos").has_value());
}

TEST_F(GameFolderTest, SecondInstanceEndsWithoutAMessage) {
    // Has to stay alive until Start returns, since it holds the title that the game tries to
    // acquire. The scenario is a working one, so the held title is what stops the start.
    plat::SingleInstance first;
    ASSERT_EQ(first.Acquire(plat::Sjis(res::app::kTitle)), plat::SingleInstance::Result::kFirst);
    WriteScenario("START", kCountingScenario);
    EXPECT_FALSE(Start());
    EXPECT_EQ(g_pGameWnd, nullptr);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}
