// The demo's confirmation screen played as a player would: its question whether
// to end the game here answered yes and no by clicking the buttons found in the
// screen's hit mask, F3's quick save and F4's quick load, the quit question on
// closing the window, and the count of plays kept across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DemoFixture.h"
#include "platform/Clock.h"
#include "script/ScriptVM.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoBuilder.h"

namespace {

using namespace e2e;

constexpr int kPlays = 50, kAnswer = 60, kStars = 10;

class DemoScreensTest : public DemoFixture {
protected:
    // Clicks the story on until `done`; the confirmation screen is left alone.
    bool PlayUntil(const std::function<bool()>& done, uint32_t limitMs = 60000) {
        return DemoFixture::PlayUntil(done, {.answerNo = false, .limitMs = limitMs});
    }
    bool ClickButton(int button) {
        const auto at = ConfirmButton(button);
        if (!at) return false;
        H().Click(H().Elapsed() + 20, at->x, at->y);
        return true;
    }
};

TEST_F(DemoScreensTest, TheQuestionAnsweredYesEndsTheGameAndNoGoesOn) {
    for (int button : {1, 0}) {
        SCOPED_TRACE(button);
        StartGame();
        ASSERT_TRUE(PlayUntil([&] { return ConfirmButton(0).has_value(); })) << "the question";
        H().Vm().SetVariable(kAnswer, 7);
        H().RunUntil(H().Elapsed() + 500);
        EXPECT_EQ(H().Variable(kAnswer), 7) << "the script waits for the answer";
        ASSERT_TRUE(ClickButton(button));
        ASSERT_TRUE(H().RunUntil([&] { return !ConfirmButton(0); }, 3000));
        if (button == 1) {
            ASSERT_TRUE(PlayUntil([&] { return H().Vm().GetScenarioName() == "SAVEDEMO"; }));
            EXPECT_EQ(H().Variable(kAnswer), 0);
        } else {
            ASSERT_TRUE(PlayUntil([&] { return H().Vm().IsEndReached(); }, 10000));
            EXPECT_EQ(H().Variable(kAnswer), 1);
            EXPECT_EQ(H().Vm().GetScenarioName(), "ASK");
        }
        EXPECT_TRUE(H().MessageBoxes().empty());
    }
}

TEST_F(DemoScreensTest, F3SavesAfterItsNoticeAndF4LoadsTheQuickSave) {
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(kStars) == 7 && H().CurrentOp() == kOpPM; }));
    EXPECT_EQ(H().Vm().GetSlotSectionOffset(50, 2), 0u);
    H().Key(H().Elapsed() + 10, plat::VK_F3);
    ASSERT_TRUE(H().RunUntil(
        [&] { return ConfirmButton(255).has_value() || H().Vm().GetSlotSectionOffset(50, 2); }, 1000));
    // The notice has no buttons and closes by itself after two seconds, then saves.
    H().RunUntil(H().Elapsed() + 1500);
    EXPECT_EQ(H().Vm().GetSlotSectionOffset(50, 2), 0u);
    ASSERT_TRUE(H().RunUntil([&] { return H().Vm().GetSlotSectionOffset(50, 2) != 0; }, 2000));

    H().Vm().SetVariable(kStars, 0);
    H().RunUntil(H().Elapsed() + 300);
    H().Key(H().Elapsed() + 10, plat::VK_F4);
    ASSERT_TRUE(H().RunUntil([&] { return ConfirmButton(0).has_value(); }, 2000))
        << "the quick-load question";
    ASSERT_TRUE(ClickButton(0));
    ASSERT_TRUE(H().RunUntil([&] { return H().Vm().GetScenarioName() == "LOAD"; }, 3000));
    EXPECT_EQ(H().Variable(kStars), 7) << "the quick save's values";
    EXPECT_TRUE(H().MessageBoxes().empty());
}

TEST_F(DemoScreensTest, ClosingTheWindowAsksOnTheConfirmationScreen) {
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpPM; }));
    plat::headless::ScheduleClose(plat::NowMs() + 20);
    ASSERT_TRUE(H().RunUntil([&] { return ConfirmButton(0).has_value(); }, 1000));
    ASSERT_TRUE(ClickButton(1));  // no: the game goes on
    ASSERT_TRUE(H().RunUntil([&] { return !ConfirmButton(0); }, 1000));
    H().RunUntil(H().Elapsed() + 200);
    EXPECT_TRUE(plat::headless::WindowOpen());
    plat::headless::ScheduleClose(plat::NowMs() + 20);
    ASSERT_TRUE(H().RunUntil([&] { return ConfirmButton(0).has_value(); }, 1000));
    ASSERT_TRUE(ClickButton(0));
    H().RunUntil([&] { return !plat::headless::WindowOpen(); }, 3000);
    EXPECT_FALSE(plat::headless::WindowOpen());
    EXPECT_TRUE(H().MessageBoxes().empty()) << "no message box asked";
}

TEST_F(DemoScreensTest, ThePlaysAreCountedAcrossRuns) {
    // Told in the window once it has been counted and kept.
    const auto told = [&] { return H().Variable(kPlays) != 0 && H().CurrentOp() == kOpPM; };
    ASSERT_TRUE(PlayUntil(told));
    EXPECT_EQ(H().Variable(kPlays), 1);
    StartGame();
    ASSERT_TRUE(PlayUntil(told));
    EXPECT_EQ(H().Variable(kPlays), 2);
}

}  // namespace
