// The system settings sheet over the demo: command 32775 opens it inside the modal
// bracket, a scripted player moves its sliders and presses OK or Cancel, and the
// settings, the running sound and the presented frames show what happened.
#include <gtest/gtest.h>

#include <vector>

#include "SystemSheetFixture.h"
#include "dialogs/PPProp.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Sjis.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedDriver.h"
#include "platform/ui/Toolkit.h"
#include "res/SystemSheetText.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {

using namespace e2e;
namespace ui = plat::ui;
using Target = ui::ScriptedDriver::Target;

// Each test queues its steps on a scripted driver and hands it to RunSheet, which returns only
// once the steps are used up and no dialog is open. Whatever holds only while the sheet is up must
// therefore be captured inside a Do step and checked afterwards.
class SystemSheetGameTest : public SystemSheetFixture {
protected:
    static CDSoundMgr* Channels() { return g_pGameWnd->GetSoundMgr()->GetDSoundMgr(); }
};

TEST_F(SystemSheetGameTest, TheSpeedSliderIsWrittenOnlyWhenMovedAndTheFramesShowTheSheet) {
    ASSERT_EQ(theApp.messageSpeed, 64);
    // Taken before any sheet opens, as the reference for both pixel comparisons at the end.
    const std::vector<uint32_t> before = H().Frame();
    const uint8_t bgm = theApp.bgmLevel, se = theApp.seLevel, voice = theApp.voiceLevel;

    // OK on an untouched page keeps the stored speed (64 lies between two positions).
    {
        ui::ScriptedDriver driver;
        // Starts at -1 so that a Do step that never ran cannot pass the check for position 2.
        int shown = -1;
        driver
            .Do([&](ui::Dialog& d) {
                shown = ui::ScriptedDriver::FindControl(d, Target::Id(CPPProp::kSpeedSlider))->Pos();
            })
            .Click(Target::Id(plat::IDOK));
        RunSheet(driver);
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(theApp.messageSpeed, 64);
    }

    // Moved to the fast end: speed 0; the frames while it was up showed the sheet
    // where its controls are, and the picture came back afterwards.
    ui::ScriptedDriver driver;
    std::vector<plat::POINT> spots;
    std::vector<uint32_t> during;
    // The bracket has to bring back whatever value stood here before, not a fixed one.
    const uint8_t menuBefore = g_pGameWnd->ui.rightClickMenuAllowed;
    bool bracketed = false;
    driver
        .Do([&](ui::Dialog& d) {
            // Read while the sheet is up, because RunSheet itself only sees the two counters back
            // at 0.
            bracketed = g_pGameWnd->ui.modalUi == 1 && g_pGameWnd->ui.sheetOpen == 1 &&
                        g_pGameWnd->ui.rightClickMenuAllowed == 0;
            for (int id : {CPPProp::kSpeedSlider, CPPProp::kSeCheck, plat::IDOK}) {
                ui::Panel* panel = nullptr;
                ui::Control* c = ui::ScriptedDriver::FindControl(d, Target::Id(id), &panel);
                // A failed assertion here leaves only this lambda and the script plays on; the
                // later check for three spots is what then stops the test.
                ASSERT_NE(c, nullptr) << id;
                const plat::RECT r = panel->ScreenRect(*c);
                // A point just inside the control's left edge at half its height: left 100, top 50
                // and height 20 give (102, 60).
                spots.push_back({r.left + 2, r.top + r.Height() / 2});
            }
        })
        .DragSlider(Target::Id(CPPProp::kSpeedSlider), 3)
        .Do([&](ui::Dialog&) { during = plat::headless::LastFrame(); })
        .Click(Target::Id(plat::IDOK));
    RunSheet(driver);
    EXPECT_EQ(theApp.messageSpeed, 0);
    EXPECT_TRUE(bracketed) << "the sheet runs inside the modal bracket";
    EXPECT_EQ(g_pGameWnd->ui.rightClickMenuAllowed, menuBefore);
    EXPECT_EQ(theApp.bgmLevel, bgm);
    EXPECT_EQ(theApp.seLevel, se);
    EXPECT_EQ(theApp.voiceLevel, voice);
    ASSERT_EQ(spots.size(), 3u);
    ASSERT_EQ(during.size(), before.size());
    for (const plat::POINT& p : spots) {
        // Frames are rows of 640 pixels, so (10, 2) is index 1290.
        const size_t at = size_t(p.y) * 640 + size_t(p.x);
        EXPECT_NE(during[at], before[at]) << "the sheet at " << p.x << "," << p.y;
        EXPECT_EQ(H().Frame()[at], before[at]) << "the picture back at " << p.x << "," << p.y;
    }
    EXPECT_TRUE(H().MessageBoxes().empty());
}

TEST_F(SystemSheetGameTest, CancelPutsTheEffectLevelBackAndOkKeepsIt) {
    ASSERT_NE(Channels(), nullptr);
    const uint8_t stored = theApp.seLevel;
    // Above 40, the stored level is sure to differ from the 32 dragged to, so a level put back can
    // be told from one kept.
    ASSERT_GT(stored, 40);
    struct Case {
        int button;
        uint8_t after;
    };
    // Cancel has to come first: it leaves the stored level in place for the second round, while OK
    // leaves 32 behind.
    for (const Case& c : {Case{plat::IDCANCEL, stored}, Case{plat::IDOK, 32}}) {
        ui::ScriptedDriver driver;
        uint8_t whileUp = 0, testWhileUp = 0;
        driver.DragSlider(Target::Id(CPPProp::kSeSlider), 32)
            .Do([&](ui::Dialog&) {
                whileUp = Channels()->GetLevel(sound_channel::kFirstEffect + 3);
                testWhileUp = Channels()->GetLevel(sound_channel::kSettingsEffectTest);
            })
            .Click(Target::Id(c.button));
        RunSheet(driver);
        EXPECT_EQ(whileUp, 32) << "the effects follow the slider at once";
        EXPECT_EQ(testWhileUp, 32);
        EXPECT_EQ(theApp.seLevel, c.after);
        // The live channel is checked besides the setting, since the drag had already changed it
        // before the button was pressed.
        EXPECT_EQ(Channels()->GetLevel(sound_channel::kFirstEffect + 3), c.after);
    }
}

}  // namespace
