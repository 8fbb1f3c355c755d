// The demo's options screen, opened by its script (OPPROP) before the choice,
// played as a player would: its test buttons sound, dragging the music slider to its start makes the
// music fall silent at once (measured in the mixed output), Cancel brings it
// back, and the game goes on to the choice.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Clock.h"
#include "screens/OptionsScreen.h"
#include "screens/SysScreenMgr.h"
#include "support/HitMask.h"

namespace {

using namespace e2e;

class DemoOptionsTest : public DemoFixture {
protected:
    COptionScreen* Options() {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr ? static_cast<COptionScreen*>(mgr->GetScreen(CSysScreenMgr::kOptions)) : nullptr;
    }
    bool Running() { return Options() && Options()->open && Options()->state == CSysScreen::kRunning; }
    // A point inside a control of the screen's hit mask.
    plat::POINT Inside(int button) {
        const std::optional<plat::POINT> first = test::FirstPixelOf(Options()->GetHitMask(), button);
        if (!first) {
            ADD_FAILURE() << "no control " << button;
            return plat::POINT{0, 0};
        }
        return plat::POINT{first->x + 4, first->y + 6};
    }
    // Schedules a mouse event `inMs` from now of the game clock.
    static uint32_t At(uint32_t inMs) { return plat::NowMs() + inMs; }
};

TEST_F(DemoOptionsTest, DraggingTheMusicSliderQuietsTheMusicAndCancelBringsItBack) {
    ASSERT_TRUE(PlayUntil([&] { return Running(); })) << "the script opens the options screen";
    H().RunUntil(H().Elapsed() + 1500);  // the line's voice is over; the theme plays on
    const double loud = H().Rms(H().Elapsed() - 600, 500);
    ASSERT_GT(loud, 300.0) << "the theme is heard";
    const uint8_t level = theApp.bgmLevel;
    ASSERT_GT(level, 0);

    // The two test buttons play the demo's test sounds on their own channels.
    for (auto [button, channel] :
         {std::pair{int(COptionScreen::kSeTest), 39}, std::pair{int(COptionScreen::kVoiceTest), 40}}) {
        const plat::POINT at = Inside(button);
        H().Click(H().Elapsed() + 20, at.x, at.y);
        H().RunUntil(H().Elapsed() + 120);
        EXPECT_TRUE(H().IsChannelPlaying(channel)) << "test button " << button;
    }
    H().RunUntil(H().Elapsed() + 600);

    // Press on the knob and drag it left past the track's start.
    const COptionScreen::Slider& music = *COptionScreen::SliderOf(COptionScreen::kMusicSlider);
    const int32_t y = Inside(COptionScreen::kMusicSlider).y;
    const int32_t knob = COptionScreen::KnobX(music, level) + 8;
    plat::headless::ScheduleMove(At(20), knob, y);
    plat::headless::ScheduleClick(At(40), 0, knob, y, true);
    for (int step = 1; step <= 8; ++step)
        plat::headless::ScheduleMove(At(40 + 30 * uint32_t(step)), knob - (knob - music.x + 20) * step / 8,
                                     y + 30);
    plat::headless::ScheduleClick(At(320), 0, music.x - 20, y + 30, false);
    H().RunUntil(H().Elapsed() + 400);
    EXPECT_EQ(Options()->settings.bgmLevel, 0) << "the knob at the start";
    EXPECT_EQ(theApp.bgmLevel, level) << "the setting itself waits for OK";
    H().RunUntil(H().Elapsed() + 700);
    const double quiet = H().Rms(H().Elapsed() - 500, 400);
    EXPECT_LT(quiet, loud / 5) << loud << " before the drag, " << quiet << " after";

    // Cancel: the music comes back at its level and the script goes on.
    H().Key(H().Elapsed() + 20, plat::VK_ESCAPE);
    ASSERT_TRUE(H().RunUntil([&] { return !Options()->open; }, 3000));
    H().RunUntil(H().Elapsed() + 1000);
    EXPECT_GT(H().Rms(H().Elapsed() - 500, 400), loud / 2) << "the theme is heard again";
    EXPECT_EQ(theApp.bgmLevel, level);
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpCC; })) << "on to the choice";
    EXPECT_TRUE(H().MessageBoxes().empty());
}

}  // namespace
