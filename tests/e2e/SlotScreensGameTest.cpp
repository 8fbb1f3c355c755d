// The save and load screens in the running game, opened by OPSL and driven only by
// clicks found from their hit masks: the game is saved into slot 2 from the save
// screen, changed, and loaded back from the load screen; the LOAD scenario shows
// the saved picture again from the variables that came back. The save file is
// then read here on its own, from the layout of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "SlotScreenFixture.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Sjis.h"
#include "screens/LoadScreen.h"
#include "screens/SaveScreen.h"
#include "support/GameWndFixture.h"
#include "tools/demo/SlotScreenArt.h"

namespace {

// The script saves into slot 5 itself before it opens the save screen.
// v1 the picture shown (1 red, 2 blue), v5 saved, v7 changed after the save, v8
// reached only when the load screen closed without loading, v9 the step reached;
// v20 LOAD's verdict, v21 its end. Flag 3 set before the save, flag 4 after it.
constexpr const char* kStart =
    " HLN 29\n FLN 19\n"
    " SETGAMEINFO \"赤い夜\"\n"
    " GC 0, 200, 40, 40\n GN 0, 0, 0\n"
    " HS 1, 1\n HS 5, 11\n SK 3, 1\n"
    " EXT 1, 5, -1\n"
    " OPSL 2\n"
    " HS 9, 1\n"
    " HS 1, 2\n HS 5, 99\n HS 7, 1\n SK 3, 0\n SK 4, 1\n"
    " GC 0, 40, 40, 200\n GN 0, 0, 0\n"
    " OPSL 3\n"
    " HS 8, 77\n"
    "end:\n JP end\n";
constexpr const char* kLoad =
    " IF v1 != 1 goto blue\n"
    " GC 0, 200, 40, 40\n GN 0, 0, 0\n"
    " JP check\n"
    "blue:\n GC 0, 40, 40, 200\n GN 0, 0, 0\n"
    "check:\n"
    " IF v5 != 11 goto done\n"
    " IF v7 != 0 goto done\n"
    " HS 20, 1\n"
    "done:\n HS 21, 1\n"
    "end:\n JP end\n";

constexpr size_t kHeaderSize = 7376, kDirectoryAt = 3344, kDirEntrySize = 64;
constexpr size_t kThumbPixelsAt = 16 + 40, kGameInfoAt = 20792, kFlagsAt = 20952;

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
uint32_t PixelOf(const CSurface& s, int x, int y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + 4 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class SlotScreensGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        for (const tlpack::PackEntry& entry : tldemo::DrawSlotScreenPictures())
            std::ofstream(game + "/GGD/" + entry.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(entry.data.data()), std::streamsize(entry.data.size()));
        // The screens' click, cancel and hover sounds.
        std::filesystem::create_directories(game + "/SE");
        for (const char* name : {"TITLE01", "TITLE02", "TITLE03"}) WriteSilentWave(game + "/SE/" + name);
        WriteScenario("START", kStart);
        WriteScenario("LOAD", kLoad);
        harness = std::make_unique<e2e::GameFixture>(game);
        ASSERT_TRUE(harness->Start());
    }
    void TearDown() override {
        harness.reset();
        GameFolderTest::TearDown();
    }

    // Clicks the area of mask value `value` of screen `id` once the screen runs,
    // and plays on until `done`.
    bool ClickThen(int id, int value, const std::function<bool()>& done) {
        if (!harness->RunUntil([&] { return Running(id) && e2e::SlotScreenArea(id, value); }, 5000))
            return false;
        const plat::POINT at = *e2e::SlotScreenArea(id, value);
        harness->Click(harness->Elapsed() + 20, at.x, at.y);
        return harness->RunUntil(done, 5000);
    }
    static bool Running(int id) {
        CSlotScreen* s = e2e::OpenSlotScreen(id);
        return s != nullptr && s->state == CSysScreen::kRunning;
    }
    static CSlotScreen* Screen(int id) { return e2e::OpenSlotScreen(id); }

    std::unique_ptr<e2e::GameFixture> harness;
};

TEST_F(SlotScreensGameTest, SavedIntoSlotTwoFromTheSaveScreenAndLoadedBackFromTheLoadScreen) {
    constexpr int kSave = CSysScreenMgr::kSave, kLoadId = CSysScreenMgr::kLoad;
    ASSERT_TRUE(harness->RunUntil([&] { return Running(kSave); }, 5000));
    // The script's own save is the last one, its picture in its row; the script
    // waits under the screen.
    EXPECT_EQ(Screen(kSave)->Page(), 0);
    EXPECT_EQ(Screen(kSave)->LastSavedSlot(), 5);
    EXPECT_EQ(Screen(kSave)->PageCount(), 5);
    EXPECT_EQ(harness->Variable(9), 0);
    // What the window shows in the middle of a row's picture, once the fades are over.
    auto thumbnailInRow = [&](int row) {
        harness->RunUntil(harness->Elapsed() + 600);
        const plat::POINT at = CSlotScreen::RowPosition(row);
        return harness->Pixel(at.x + CSlotScreen::kThumbX + 48, at.y + CSlotScreen::kThumbY + 36);
    };
    EXPECT_EQ(thumbnailInRow(5), 0xC82828u);
    EXPECT_NE(thumbnailInRow(2), 0xC82828u);

    // Row 2, then the save panel's first button.
    ASSERT_TRUE(ClickThen(kSave, 2, [&] { return Screen(kSave) && Screen(kSave)->Mode() == 2; }));
    ASSERT_TRUE(ClickThen(kSave, 0, [&] { return Screen(kSave) && Screen(kSave)->Mode() == 1; }));
    EXPECT_TRUE(harness->MessageBoxes().empty());
    EXPECT_TRUE(Screen(kSave)->IsSlotUsed(2));
    EXPECT_EQ(Screen(kSave)->LastSavedSlot(), 2);
    // The list shows the new row: slot 2's thumbnail (the red game picture) in its row.
    EXPECT_EQ(thumbnailInRow(2), 0xC82828u);
    const CSurface* strip = g_pGameWnd->GetThumbnailSurface();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(PixelOf(*strip, 48, 72 * 2 + 36), 0xC82828u);

    // Close: the script goes on, changes the game and opens the load screen.
    ASSERT_TRUE(ClickThen(kSave, CSlotScreen::kClose, [&] { return Running(kLoadId); }));
    EXPECT_EQ(harness->Variable(9), 1);
    EXPECT_EQ(harness->Variable(5), 99);
    EXPECT_EQ(Screen(kLoadId)->PageCount(), 6);
    EXPECT_EQ(Screen(kLoadId)->LastSavedSlot(), 2);
    EXPECT_EQ(Screen(kLoadId)->Page(), 0);

    // Row 2, then load.
    ASSERT_TRUE(ClickThen(kLoadId, 2, [&] { return Screen(kLoadId) && Screen(kLoadId)->Mode() == 2; }));
    ASSERT_TRUE(ClickThen(kLoadId, 0, [&] { return harness->Variable(21) == 1; }));
    EXPECT_EQ(harness->Variable(20), 1);  // LOAD saw v5 11 and v7 0
    EXPECT_EQ(harness->Variable(1), 1);
    EXPECT_EQ(harness->Variable(8), 0);
    EXPECT_TRUE(harness->Flag(3));
    EXPECT_FALSE(harness->Flag(4));
    EXPECT_FALSE(g_pGameWnd->GetScreenMgr()->IsAnyScreenOpen());
    EXPECT_TRUE(harness->MessageBoxes().empty());
    // The saved picture is back on the screen.
    harness->RunUntil(harness->Elapsed() + 200);
    const CSurface* slot0 = g_pGameWnd->GetVram()->GetSlot(0);
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(PixelOf(*slot0, 320, 240), 0xC82828u);
    EXPECT_EQ(harness->Pixel(320, 240), 0xC82828u);

    // The record of slot 2 as a reader of the file sees it.
    const std::vector<uint8_t> file = harness->SaveFile();
    ASSERT_GE(file.size(), kHeaderSize);
    for (size_t slot : {0u, 1u, 3u, 4u})
        EXPECT_EQ(U32(file, kDirectoryAt + slot * kDirEntrySize), 0u) << slot;
    const size_t at = U32(file, kDirectoryAt + 2 * kDirEntrySize);
    const size_t flagBytes = (20 + 7) / 8, vars = 30;
    ASSERT_GE(at, kHeaderSize);
    ASSERT_LE(at + kFlagsAt + flagBytes + 4 * vars + 48, file.size());
    const std::string title = plat::Sjis("赤い夜");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[at + kGameInfoAt])), title);
    EXPECT_EQ(file[at + kFlagsAt], 1 << 3);
    const size_t varsAt = at + kFlagsAt + flagBytes;
    EXPECT_EQ(U32(file, varsAt + 4 * 1), 1u);
    EXPECT_EQ(U32(file, varsAt + 4 * 5), 11u);
    EXPECT_EQ(U32(file, varsAt + 4 * 7), 0u);
    // The thumbnail: the red picture, blue green red per pixel.
    const size_t mid = at + kThumbPixelsAt + (36 * 96 + 48) * 3;
    EXPECT_EQ(file[mid], 40);
    EXPECT_EQ(file[mid + 1], 40);
    EXPECT_EQ(file[mid + 2], 200);
}

}  // namespace
