// The confirmation screen over the demo's pictures: which input answers yes and
// which no, the answer reported once and only after the close, the quick-save
// notice answering by itself after two seconds, the quick-load yes that withdraws
// quick save and load and closes a title screen below, and the open that fails
// when a picture is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "screens/ConfirmScreen.h"
#include "screens/ScreenMgrFixture.h"
#include "support/HitMask.h"

using screentest::ProbeScreen;
using screentest::ScreenMgrFixture;

namespace {

class ConfirmScreenTest : public ::testing::Test, public ScreenMgrFixture {
public:
    void SetUp() override { ASSERT_TRUE(mgr->Init()); }

    CConfirmScreen& Screen() {
        return *static_cast<CConfirmScreen*>(mgr->GetScreen(CSysScreenMgr::kConfirm));
    }

    bool Ask(int kind) {
        mgr->SetScreenKind(CSysScreenMgr::kConfirm, kind);
        answers.clear();
        return mgr->OpenConfirm("question", [this](bool yes) { answers.push_back(yes); });
    }

    // A point of the button in the screen's hit mask.
    plat::POINT PointOf(int button) {
        const std::optional<plat::POINT> first = test::FirstPixelOf(Screen().GetHitMask(), button);
        if (!first) ADD_FAILURE() << "no button " << button;
        return first.value_or(plat::POINT{-1, -1});
    }

    // Ticks until the stack is empty (at most a few passes).
    void RunOut() {
        for (int i = 0; i < 5 && mgr->StackTop() >= 0; ++i) TickAt(now + 10);
    }

    std::vector<bool> answers;
};

struct AnswerCase {
    const char* name;
    std::function<void(ConfirmScreenTest&)> act;
    bool yes;
};

TEST_F(ConfirmScreenTest, EachInputAnswersAsItShouldOnceAfterTheClose) {
    const std::vector<AnswerCase> cases = {
        {"click yes", [](ConfirmScreenTest& t) { t.mgr->OnLButtonDown(0, t.PointOf(0)); }, true},
        {"click no", [](ConfirmScreenTest& t) { t.mgr->OnLButtonDown(0, t.PointOf(1)); }, false},
        {"right click",
         [](ConfirmScreenTest& t) {
             t.mgr->OnRButtonDown(0, plat::POINT{10, 10});
         },
         false},
        {"Esc", [](ConfirmScreenTest& t) { t.mgr->OnKeyDown(plat::VK_ESCAPE); }, false},
        {"Enter", [](ConfirmScreenTest& t) { t.mgr->OnKeyDown(plat::VK_RETURN); }, true},
        {"Right then Enter",
         [](ConfirmScreenTest& t) {
             t.mgr->OnKeyDown(plat::VK_RIGHT);
             t.mgr->OnKeyUp(plat::VK_RIGHT);
             t.mgr->OnKeyDown(plat::VK_RETURN);
         },
         false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Ask(1));
        EXPECT_STREQ(Screen().Message(), "question");
        TickAt(now + 10);  // drawn
        ASSERT_EQ(Screen().state, CSysScreen::kRunning);
        c.act(*this);
        EXPECT_EQ(Screen().result, c.yes ? 1 : 0);
        EXPECT_TRUE(answers.empty());  // not before the close
        RunOut();
        EXPECT_EQ(answers, std::vector<bool>{c.yes});
        EXPECT_FALSE(mgr->IsAnyScreenOpen());
    }
    // Only the quit question's yes waits for its click sound.
    EXPECT_EQ(host.clickSoundWaits, 2);
}

TEST_F(ConfirmScreenTest, TheNoticeAnswersYesAfterTwoSecondsAndIgnoresInput) {
    ASSERT_TRUE(Ask(3));
    TickAt(5000);  // drawn: the two seconds start
    mgr->OnLButtonDown(0, plat::POINT{320, 240});
    mgr->OnKeyDown(plat::VK_ESCAPE);
    mgr->OnRButtonDown(0, plat::POINT{320, 240});
    TickAt(6999);
    EXPECT_EQ(Screen().state, CSysScreen::kRunning);
    TickAt(7000);
    EXPECT_EQ(Screen().state, CSysScreen::kClosing);
    EXPECT_TRUE(answers.empty());
    RunOut();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(ConfirmScreenTest, TheNoticeDeadlineHoldsAcrossTheClockWrap) {
    ASSERT_TRUE(Ask(3));
    TickAt(0xFFFFFF00u);
    TickAt(0xFFFFFF00u + 1999);
    EXPECT_EQ(Screen().state, CSysScreen::kRunning);
    TickAt(0xFFFFFF00u + 2000);
    EXPECT_EQ(Screen().state, CSysScreen::kClosing);
}

TEST_F(ConfirmScreenTest, AResetNoticeNeverAnswers) {
    ASSERT_TRUE(Ask(3));
    TickAt(5000);
    mgr->ResetScreen(CSysScreenMgr::kConfirm);
    TickAt(8000);
    TickAt(8010);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(mgr->StackTop(), -1);
}

TEST_F(ConfirmScreenTest, QuickLoadYesWithdrawsSaveAndLoadAndClosesTheTitleBelow) {
    auto title = std::make_unique<ProbeScreen>(&host.screens);
    ProbeScreen* titleScreen = title.get();
    mgr->SetScreen(CSysScreenMgr::kTitle, std::move(title));
    ASSERT_TRUE(mgr->OpenTitle(0));
    TickAt(now + 10);
    ASSERT_TRUE(Ask(4));
    TickAt(now + 10);
    mgr->OnLButtonDown(0, PointOf(0));
    RunOut();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(host.withdrawals, 1);
    EXPECT_FALSE(titleScreen->open);
    EXPECT_EQ(mgr->StackTop(), -1);
}

TEST_F(ConfirmScreenTest, KindsOutsideTheTableShowTheFirstKindsPictures) {
    ASSERT_TRUE(Ask(9));
    EXPECT_EQ(Screen().EffectiveKind(), 0);
    TickAt(now + 10);
    EXPECT_EQ(Screen().state, CSysScreen::kRunning);
    // The picture is drawn over the snapshot: the box's middle is no longer the game.
    EXPECT_NE(screentest::PixelOf(*mgr->GetSnapshot(), 320, 200), 0x203040u);
    EXPECT_EQ(screentest::PixelOf(*mgr->GetSnapshot(), 10, 10), 0x203040u);
}

TEST_F(ConfirmScreenTest, AMissingPictureFailsTheOpenAndNeverAnswers) {
    std::remove(dir.File("GGD/q_load.gg3").c_str());
    EXPECT_FALSE(Ask(4));
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
    EXPECT_EQ(mgr->StackTop(), -1);
    ASSERT_FALSE(host.screens.messages.empty());
    EXPECT_NE(host.screens.messages.back().find("q_load.gg3"), std::string::npos);
    RunOut();
    EXPECT_TRUE(answers.empty());
}

}  // namespace
