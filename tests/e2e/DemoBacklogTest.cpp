// The demo's backlog played as a player would: Page Up at the choice opens it on
// the newest page, Up brings the spoken lines before it into the first row, a
// click on a speaker icon replays that line's voice (heard in the mixed output),
// and Esc goes back to the game, which carries on.
#include <gtest/gtest.h>

#include <algorithm>

#include "DemoFixture.h"
#include "game/GameWnd.h"
#include "screens/BacklogScreen.h"
#include "screens/SysScreenMgr.h"
#include "support/HitMask.h"
#include "tools/demo/BacklogArt.h"

namespace {

using namespace e2e;

class DemoBacklogTest : public DemoFixture {
protected:
    CSysScreenMgr* Mgr() { return g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr; }
    CBacklogScreen* Backlog() {
        CSysScreenMgr* mgr = Mgr();
        return mgr ? static_cast<CBacklogScreen*>(mgr->GetScreen(CSysScreenMgr::kBacklog)) : nullptr;
    }
    bool Running() { return Backlog() && Backlog()->open && Backlog()->state == CSysScreen::kRunning; }
    // The middle of a button of the backlog's hit mask.
    plat::POINT Middle(int button) {
        const std::optional<plat::POINT> middle = test::MiddleOf(Backlog()->GetHitMask(), button);
        EXPECT_TRUE(middle.has_value()) << "button " << button;
        return middle.value_or(plat::POINT{0, 0});
    }
    // Clicks the first row's icon and listens for its voice: absent before, loud
    // in some stretch of the next second and a half (the output runs a little
    // behind the game's clock).
    void ExpectReplay(double hz) {
        const uint32_t before = H().Elapsed();
        H().RunUntil(before + 400);
        const plat::POINT icon = Middle(0);
        const uint32_t at = H().Elapsed() + 20;
        H().Click(at, icon.x, icon.y);
        H().RunUntil(at + 1500);
        const double quiet = H().ToneShare(hz, before, 300);
        double loudest = 0;
        for (uint32_t t = at; t + 100 <= at + 1500; t += 50)
            loudest = std::max(loudest, H().ToneShare(hz, t, 100));
        EXPECT_GT(loudest, 0.1) << hz << " Hz replayed";
        EXPECT_GT(loudest, 20 * quiet) << hz << " Hz: " << quiet << " before, " << loudest << " after";
    }
};

TEST_F(DemoBacklogTest, PageUpOpensTheNewestPageAndItsIconReplaysTheVoice) {
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpCC; })) << "the choice";
    H().RunUntil(H().Elapsed() + 800);  // the question's own voice is over
    H().Key(H().Elapsed() + 20, plat::VK_PRIOR);
    ASSERT_TRUE(H().RunUntil([&] { return Running(); }, 3000)) << "the backlog opens";
    CBacklogScreen& backlog = *Backlog();
    // The three spoken lines, then the options screen's line and the question,
    // which have no voice; the choice on screen is not logged yet.
    EXPECT_EQ(backlog.count, 5);
    EXPECT_EQ(backlog.top, backlog.count - 1) << "the newest page first";
    EXPECT_FALSE(backlog.HasVoice(backlog.top)) << "the question is not spoken";
    EXPECT_EQ(backlog.FilterButton(0), CSysScreen::kNoButton);

    H().Key(H().Elapsed() + 20, plat::VK_UP);
    H().RunUntil(H().Elapsed() + 100);
    EXPECT_FALSE(backlog.HasVoice(backlog.top));
    // Up brings the spoken lines into the first row, newest first.
    for (int line : {2, 1}) {
        H().Key(H().Elapsed() + 20, plat::VK_UP);
        H().RunUntil(H().Elapsed() + 100);
        EXPECT_EQ(backlog.top, line);
        ASSERT_TRUE(backlog.HasVoice(backlog.top));
        ExpectReplay(tldemo::kLineVoices[line].hz);
    }

    H().Key(H().Elapsed() + 20, plat::VK_ESCAPE);
    ASSERT_TRUE(H().RunUntil([&] { return !Mgr()->IsAnyScreenOpen(); }, 3000)) << "Esc closes it";
    EXPECT_FALSE(H().IsChannelPlaying(40));
    EXPECT_EQ(H().CurrentOp(), kOpCC) << "the choice still waits";
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().GetScenarioName() == "STARS"; })) << "the game goes on";
    EXPECT_TRUE(H().MessageBoxes().empty());
}

}  // namespace
