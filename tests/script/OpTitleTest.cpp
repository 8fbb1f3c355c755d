// TITLE: the script waits while the title screen is up and goes on with the
// player's choice in its variable; without a title to show the choice is start.
#include <gtest/gtest.h>

#include "VmFixture.h"
#include "screens/TitleMenuFixture.h"
#include "screens/TitleScreen.h"

namespace {

constexpr const char* kTitle =
    "HS 5, 9\n"
    " TITLE 5\n"
    " HS 6, 1\n"
    "stop: JP stop\n";

class OpTitleTest : public ::testing::Test, public screentest::TitleMenuFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(mgr->Init());
        vmf.host.SetScreens(mgr.get());
        vmf.AddScenario("START", kTitle);
        host.launch.variableSink = [this](int32_t index, int32_t value) {
            vmf.vm->SetVariable(index, value);
        };
    }
    // Passes with a manager tick each, as the game loop runs them, for `ms` of game time.
    void Play(uint32_t ms) {
        for (const uint32_t end = now + ms; now < end;) {
            vmf.Pass();
            TickAt(now + 10);
        }
    }
    VmFixture vmf;
};

TEST_F(OpTitleTest, TheScriptGoesOnWithTheChoiceOnceTheTitleClosed) {
    vmf.vm->LoadScenario("START");
    vmf.vm->EndOp();
    Play(500);
    ASSERT_TRUE(mgr->IsScreenOpen(CSysScreenMgr::kTitle));
    EXPECT_EQ(vmf.vm->GetVariable(5), 9) << "no choice yet";
    Play(1000);
    EXPECT_EQ(vmf.vm->GetVariable(6), 0) << "the script waits under the title";
    mgr->OnLButtonDown(0, PointOf(CSysScreenMgr::kTitle, CTitleScreen::kSecondStart));
    Play(100);
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
    EXPECT_EQ(vmf.vm->GetVariable(5), 2);
    EXPECT_EQ(vmf.vm->GetVariable(6), 1);
}

TEST(OpTitle, WithoutATitleTheChoiceIsStart) {
    VmFixture h;
    h.AddScenario("START", kTitle);
    h.vm->LoadScenario("START");
    h.vm->EndOp();
    for (int i = 0; i < 6; ++i) h.Pass();
    EXPECT_EQ(h.vm->GetVariable(5), 0);
    EXPECT_EQ(h.vm->GetVariable(6), 1);
}

}  // namespace
