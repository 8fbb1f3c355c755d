// The demo's title screen and system menu played headless, every button found
// from the screens' hit masks: the title's second start and quit, its lit button
// kept through the fade of the finished title, that fade's frames in the window,
// F4 on the title
// loading the newest of two quick saves of an earlier run, and a right click in
// the story opening the menu, whose strips slide in and whose close button
// slides them out and lets the story go on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "DemoFixture.h"
#include "TitleMenuFixture.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"
#include "screens/MenuScreen.h"
#include "script/ScriptVM.h"
#include "tools/demo/TitleMenuArt.h"

namespace {

using namespace e2e;

constexpr int kStars = 10, kPath = 23, kLoaded = 32, kEnd = 40, kPlays = 50;

class TitleMenuGameTest : public DemoFixture {
protected:
    bool ClickAt(const std::optional<plat::POINT>& at) {
        if (!at) return false;
        H().Click(H().Elapsed() + 20, at->x, at->y);
        return true;
    }
    void RightClick(int x, int y) {
        plat::headless::ScheduleMove(plat::NowMs() + 10, x, y);
        plat::headless::ScheduleClick(plat::NowMs() + 10, 1, x, y, true);
        plat::headless::ScheduleClick(plat::NowMs() + 40, 1, x, y, false);
    }
    // Quick-saves with F3 and waits until slot `slot` holds the save (after the
    // notice's two seconds).
    bool QuickSaveInto(int slot) {
        H().Key(H().Elapsed() + 10, plat::VK_F3);
        return H().RunUntil([&] { return H().Vm().GetSlotSectionOffset(slot, 2) != 0; }, 4000);
    }
    const PlayStyle leaveQuestions{.answerNo = false};
};

TEST_F(TitleMenuGameTest, SecondStartGoesToTheEpilogueAndQuitEndsTheGame) {
    ASSERT_TRUE(PassTitle(CTitleScreen::kSecondStart));
    EXPECT_EQ(H().Variable(15), 2);
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(kEnd) == 1; }, {.limitMs = 10000}));
    EXPECT_EQ(H().Variable(kStars), 0) << "the story was skipped";

    StartGame();
    ASSERT_TRUE(H().RunUntil([&] { return TitleButton(CTitleScreen::kQuit).has_value(); }, 5000));
    ASSERT_TRUE(ClickAt(TitleButton(CTitleScreen::kQuit)));
    ASSERT_TRUE(H().RunUntil([&] { return ConfirmButton(0).has_value(); }, 2000)) << "the quit question";
    ASSERT_TRUE(ClickAt(ConfirmButton(0)));
    H().RunUntil([&] { return !plat::headless::WindowOpen(); }, 3000);
    EXPECT_FALSE(plat::headless::WindowOpen());
}

TEST_F(TitleMenuGameTest, TheButtonUnderThePointerStaysLitThroughTheTitlesFade) {
    ASSERT_TRUE(H().RunUntil([&] { return TitleButton(CTitleScreen::kStart).has_value(); }, 5000));
    const plat::POINT start = *TitleButton(CTitleScreen::kStart), load = *TitleButton(CTitleScreen::kLoad);
    // Pointed at while the finished title is still fading in.
    plat::headless::ScheduleMove(plat::NowMs() + 10, start.x, start.y);
    H().RunUntil(H().Elapsed() + 2000);
    const int dx = tldemo::TitleLayout::kButtonW / 2 - 12;
    EXPECT_NE(H().Pixel(start.x - dx, start.y), H().Pixel(load.x - dx, load.y)) << "start lit, load not";
    EXPECT_EQ(H().Pixel(load.x - dx, load.y),
              H().Pixel(load.x - dx, load.y + 2 * tldemo::TitleLayout::kPitch))
        << "the unlit buttons alike";
}

// The finished title's crossfade runs into the screens' picture: while it runs
// the window shows its frames, each pixel on its way from the picture before to
// the title's.
TEST_F(TitleMenuGameTest, TheFinishedTitleFadesInFrameByFrame) {
    CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
    ASSERT_NE(vram, nullptr);
    const auto fading = [&] { return vram->CurrentEffect() == EffectKind::kCrossfade; };
    // The intro's own crossfade is over within its first frames; the finished
    // title's takes about a second.
    ASSERT_TRUE(H().RunUntil([&] { return H().Elapsed() > 500 && fading(); }, 5000));
    const std::vector<uint32_t> before = H().Frame();
    std::vector<std::vector<uint32_t>> during;
    while (fading() && during.size() < 200) {
        H().RunUntil(H().Elapsed() + 20);
        during.push_back(H().Frame());
    }
    ASSERT_FALSE(fading());
    const std::vector<uint32_t>& after = during.back();
    ASSERT_EQ(before.size(), after.size());
    // A pixel the fade changes most, and its value in the frames between.
    size_t at = 0;
    int most = -1;
    for (size_t i = 0; i < before.size(); ++i) {
        const int change = std::abs(int(before[i] & 0xFF) - int(after[i] & 0xFF));
        if (change > most) most = change, at = i;
    }
    ASSERT_GT(most, 40);
    std::set<uint32_t> between;
    for (size_t k = 0; k + 1 < during.size(); ++k) {
        const int v = int(during[k][at] & 0xFF), a = int(before[at] & 0xFF), b = int(after[at] & 0xFF);
        if (v != a && v != b && v > std::min(a, b) && v < std::max(a, b)) between.insert(uint32_t(v));
    }
    EXPECT_GE(between.size(), 10u) << "frames of the fade seen in the window";
}

TEST_F(TitleMenuGameTest, F4OnTheTitleLoadsTheNewestQuickSave) {
    ASSERT_TRUE(
        PlayUntil([&] { return H().Variable(kStars) == 7 && H().CurrentOp() == kOpPM; }, leaveQuestions));
    ASSERT_TRUE(QuickSaveInto(50));
    // The two saves' clocks differ at least in their milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(
        PlayUntil([&] { return H().Variable(kPath) != 0 && H().CurrentOp() == kOpPM; }, leaveQuestions));
    const int32_t path = H().Variable(kPath);
    ASSERT_TRUE(QuickSaveInto(51));

    StartGame();
    ASSERT_TRUE(H().RunUntil([&] { return TitleButton(CTitleScreen::kStart).has_value(); }, 5000));
    H().Key(H().Elapsed() + 10, plat::VK_F4);
    ASSERT_TRUE(H().RunUntil([&] { return ConfirmButton(0).has_value(); }, 2000))
        << "the quick-load question";
    ASSERT_TRUE(ClickAt(ConfirmButton(0)));
    ASSERT_TRUE(H().RunUntil([&] { return H().Vm().GetScenarioName() == "LOAD"; }, 3000));
    EXPECT_FALSE(OpenScreen(CSysScreenMgr::kTitle)) << "the yes closed the title";
    EXPECT_EQ(H().Variable(kPath), path) << "the newer save, slot 51";
    EXPECT_EQ(H().Variable(kStars), 7);
    ASSERT_TRUE(H().RunUntil([&] { return H().Variable(kLoaded) == 1; }, 3000));
    EXPECT_TRUE(H().MessageBoxes().empty());
}

TEST_F(TitleMenuGameTest, RightClickInTheStoryOpensTheMenuAndCloseLetsTheStoryGoOn) {
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(kPlays) != 0 && H().CurrentOp() == kOpPM; }));
    H().RunUntil(H().Elapsed() + 1500);
    const std::vector<uint32_t> before = H().Frame();
    const auto was = [&](plat::POINT p) { return before[size_t(p.y) * 640 + size_t(p.x)]; };
    RightClick(kStoryX, kStoryY);
    ASSERT_TRUE(H().RunUntil([&] { return OpenScreen(CSysScreenMgr::kMenu) != nullptr; }, 1000));
    // The strips arrive from the right edge: first on their way, then in place.
    ASSERT_TRUE(H().RunUntil([&] { return MenuButton(CMenuScreen::kClose).has_value(); }, 1000));
    const auto save = MenuButton(CMenuScreen::kSave);
    ASSERT_TRUE(save.has_value());
    EXPECT_NE(H().Pixel(save->x, save->y), was(*save)) << "the save strip is shown";
    auto* menu = static_cast<CMenuScreen*>(OpenScreen(CSysScreenMgr::kMenu));
    EXPECT_TRUE(menu->IsEnabled(CMenuScreen::kSave)) << "the story allows saving here";
    EXPECT_EQ(H().CurrentOp(), kOpPM) << "the story waits under the menu";

    ASSERT_TRUE(ClickAt(MenuButton(CMenuScreen::kClose)));
    ASSERT_TRUE(H().RunUntil([&] { return OpenScreen(CSysScreenMgr::kMenu) == nullptr; }, 1000));
    H().RunUntil(H().Elapsed() + 100);
    EXPECT_EQ(H().Pixel(save->x, save->y), was(*save)) << "the game picture is back";
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(kStars) == 7; })) << "the story goes on";
}

}  // namespace

namespace {

TEST_F(TitleMenuGameTest, TheTitlesOptionsButtonOpensTheOptionsScreenAndEscapeReturnsToTheTitle) {
    ASSERT_TRUE(H().RunUntil([&] { return TitleButton(CTitleScreen::kOptions).has_value(); }, 5000));
    ASSERT_TRUE(ClickAt(TitleButton(CTitleScreen::kOptions)));
    ASSERT_TRUE(H().RunUntil([&] { return OpenScreen(CSysScreenMgr::kOptions); }, 2000));
    EXPECT_TRUE(OpenScreen(CSysScreenMgr::kTitle)) << "the title waits under it";
    H().RunUntil(H().Elapsed() + 800);  // past its opening fade
    H().Key(H().Elapsed() + 20, plat::VK_ESCAPE);
    ASSERT_TRUE(H().RunUntil([&] { return !OpenScreen(CSysScreenMgr::kOptions); }, 3000));
    ASSERT_TRUE(PassTitle()) << "the title answers again";
    EXPECT_EQ(H().Variable(15), 0);
}

}  // namespace
