// Quick save and quick load through the main window: the first empty quick slot,
// then the oldest; loading the newest restarts the script at LOAD with the saved
// values; F3 asks with the notice that saves after two seconds; the return to the
// title restarts at TITLE.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "graphics/Surface.h"
#include "io/SystemDataFile.h"
#include "platform/audio/AudioDevice.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"
#include "tools/demo/ConfirmArt.h"

namespace {

class QuickSlotTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        for (const tlpack::PackEntry& entry : tldemo::DrawConfirmPictures())
            std::ofstream(game + "/GGD/" + entry.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(entry.data.data()), std::streamsize(entry.data.size()));
        WriteScenario("START", "HS 5, 7\nw: CLK 1, 0\n JP w\n");
        WriteScenario("LOAD", "HS 6, 1\nw: CLK 1, 0\n JP w\n");
        WriteScenario("TITLE", "HS 8, 1\nw: CLK 1, 0\n JP w\n");
        ASSERT_TRUE(Start());
        wnd = g_pGameWnd;
        vm = wnd->GetVm();
        Passes(5);
        ASSERT_EQ(vm->GetVariable(5), 7);
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            clock->Set(t += 20);
            theApp.OnIdle(0);
        }
    }
    // Writes the save time of a slot's record as the given year.
    void SetSaveYear(int slot, uint16_t year) {
        const uint32_t at = vm->GetSlotSectionOffset(slot, 2);
        ASSERT_NE(at, 0u);
        const uint8_t bytes[2] = {uint8_t(year), uint8_t(year >> 8)};
        ASSERT_EQ(pwrite(theSystemData.GetHandle(), bytes, 2, at), 2);
    }

    CGameWnd* wnd = nullptr;
    CScriptVM* vm = nullptr;
    uint32_t t = 200000;
};

TEST_F(QuickSlotTest, SavesFillTheQuickSlotsInOrderThenReplaceTheOldest) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(wnd->PickQuickSlot(true), 50 + i);
        wnd->QuickSave();
        EXPECT_NE(vm->GetSlotSectionOffset(50 + i, 2), 0u) << i;
    }
    EXPECT_TRUE(wnd->AnyQuickSlotUsed());
    for (int slot = 0; slot < 50; ++slot) EXPECT_EQ(theSystemData.directory[slot].offset, 0u);
    SetSaveYear(53, 2001);
    SetSaveYear(57, 2999);
    EXPECT_EQ(wnd->PickQuickSlot(true), 53);   // the oldest is replaced
    EXPECT_EQ(wnd->PickQuickSlot(false), 57);  // the newest is loaded
    wnd->QuickSave();
    EXPECT_NE(wnd->PickQuickSlot(true), 53);
}

TEST_F(QuickSlotTest, QuickLoadRestartsAtLoadWithTheSavedValues) {
    wnd->QuickSave();
    vm->SetVariable(5, 0);
    wnd->QuickLoad();
    Passes(5);
    EXPECT_EQ(vm->GetScenarioName(), "LOAD");
    EXPECT_EQ(vm->GetVariable(5), 7);
    EXPECT_EQ(vm->GetVariable(6), 1);
}

TEST_F(QuickSlotTest, F3ShowsTheNoticeAndSavesWhenItAnswers) {
    wnd->ui.saveAllowed = 1;
    wnd->SendMessage(plat::WM_KEYUP, plat::VK_F3, 0);
    ASSERT_TRUE(wnd->IsScreenOpen(CSysScreenMgr::kConfirm));
    Passes(50);  // one second
    EXPECT_FALSE(wnd->AnyQuickSlotUsed());
    Passes(60);
    EXPECT_FALSE(wnd->IsScreenActive());
    EXPECT_NE(vm->GetSlotSectionOffset(50, 2), 0u);
}

TEST_F(QuickSlotTest, ReturnToTitleRestartsAtTitle) {
    wnd->ReturnToTitle();
    Passes(5);
    EXPECT_EQ(vm->GetScenarioName(), "TITLE");
    EXPECT_EQ(vm->GetVariable(8), 1);
}

TEST_F(QuickSlotTest, AnEmptySlotsThumbnailIsBlack) {
    CSurface* strip = wnd->GetThumbnailSurface();
    ASSERT_NE(strip, nullptr);
    wnd->QuickSave();
    // Paint slot 51's cell, then load it from its empty slot.
    uint8_t* cell = strip->GetBits() + int64_t(strip->GetStride()) * 72 * 51;
    std::fill_n(cell, 72 * strip->GetStride(), uint8_t(200));
    EXPECT_TRUE(wnd->LoadThumbnail(51));
    EXPECT_EQ(std::count(cell, cell + 72 * strip->GetStride(), uint8_t(0)), 72 * strip->GetStride());
}

}  // namespace
