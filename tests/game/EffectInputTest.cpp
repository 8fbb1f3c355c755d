// The main window while a script effect runs: the skip keys and presses end a
// skippable effect on its final picture, the others run their time; a close and
// a focus loss are handled as they come, not after the effect.
#include <string>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"
#include "res/AppText.h"
#include "support/InputFixture.h"

namespace {

// Slot 5 is green; a dissolve (skippable) then a wipe (not), 2 s each, both
// onto the black slot 0; variable 1 and 2 mark their ends.
constexpr const char* kEffectScenario = R"(
    VSET 5, 640, 480
    GC 5, 0, 200, 0
    GN 0, 0, 0
    GP 2, 5, 0, 0, 640, 480, 2000, 0, 0
    HS 1, 1
    GC 0, 0, 0, 0
    GP 4, 5, 0, 0, 640, 480, 2000, 0, 0
    HS 2, 1
loop:
    HINC 0
    JP loop
)";

uint8_t GreenAt(const CVramManager& vram, int32_t x, int32_t y) {
    const CSurface* shown = vram.GetDisplaySurface();
    return shown->GetBits()[int64_t(y) * shown->GetStride() + int64_t(x) * 4 + 1];
}

}  // namespace

class EffectInputTest : public InputGameTest {
protected:
    void SetUp() override {
        InputGameTest::SetUp();
        StartWith(kEffectScenario);
        vram = wnd->GetVram();
        ASSERT_NE(vram, nullptr);
        for (int pass = 0; pass < 20 && !vram->IsEffectRunning(); ++pass) Pass();
        ASSERT_TRUE(vram->IsEffectRunning());
        ASSERT_EQ(vm->GetVariable(1), 0);
    }
    void HeldKeySkipsOnlyTheDissolve(int vk) {
        Pass(100);
        EXPECT_EQ(vm->GetVariable(1), 0);
        Key(vk, true);
        Pass();
        EXPECT_EQ(vm->GetVariable(1), 1);
        EXPECT_EQ(GreenAt(*vram, 320, 240), 200);
        EXPECT_EQ(GreenAt(*vram, 7, 7), 200);
        // The wipe that follows takes no skip: the held key leaves it its two seconds.
        for (int pass = 0; pass < 5 && !vram->IsEffectRunning(); ++pass) Pass();
        ASSERT_TRUE(vram->IsEffectRunning());
        PassFor(1800, 100);
        EXPECT_EQ(vm->GetVariable(2), 0);
        PassFor(300, 100);
        EXPECT_EQ(vm->GetVariable(2), 1);
        Key(vk, false);
    }
    // Passes of `ms` each until `total` ms have gone by.
    void PassFor(uint32_t total, uint32_t ms = 10) {
        for (uint32_t t = 0; t < total; t += ms) Pass(ms);
    }

    CVramManager* vram = nullptr;
};

TEST_F(EffectInputTest, HeldCtrlEndsASkippableEffectOnItsFinalPicture) {
    HeldKeySkipsOnlyTheDissolve(plat::VK_CONTROL);
}

TEST_F(EffectInputTest, HeldShiftEndsASkippableEffectOnItsFinalPicture) {
    HeldKeySkipsOnlyTheDissolve(plat::VK_SHIFT);
}

TEST_F(EffectInputTest, ANewPressSkipsAndNoPressReachesTheGameUnderATransition) {
    Pass(100);
    Key(plat::VK_RETURN, true);
    Pass();
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(GreenAt(*vram, 320, 240), 200);
    Key(plat::VK_RETURN, false);
    // The wipe gives way to no press, and the presses do not reach the game.
    for (int pass = 0; pass < 5 && !vram->IsEffectRunning(); ++pass) Pass();
    ASSERT_TRUE(vram->IsEffectRunning());
    Button(0, 300, 200, true);
    EXPECT_EQ(wnd->mouse.leftCaptured, 0);
    EXPECT_EQ(wnd->mouse.leftHeld, 0);
    Button(0, 300, 200, false);
    Key(plat::VK_RETURN, true);
    Key(plat::VK_RETURN, false);
    Pass();
    EXPECT_EQ(vm->GetVariable(2), 0);
    EXPECT_TRUE(vram->IsEffectRunning());
}

TEST_F(EffectInputTest, FocusLossIsHandledAtOnceAndHoldsTheEffect) {
    Pass(100);
    plat::headless::ScheduleFocus(clock->Now(), false);
    DispatchAll();
    EXPECT_EQ(wnd->activation.appActive, 0);
    // In the background the game loop does nothing, so the effect waits.
    PassFor(5000, 100);
    EXPECT_TRUE(vram->IsEffectRunning());
    EXPECT_EQ(vm->GetVariable(1), 0);
    plat::headless::ScheduleFocus(clock->Now(), true);
    DispatchAll();
    EXPECT_EQ(wnd->activation.appActive, 1);
    // Its frames are drawn for the time asked: the next one is its last.
    Pass();
    Pass();
    EXPECT_EQ(vm->GetVariable(1), 1);
}

// A close while a long transition runs (also one with a music fade, and a fade
// out with the music) is asked and carried out as it comes; the game ends long
// before the effect would.
class EffectCloseTest : public GameFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EffectCloseTest, ACloseDuringAnEffectEndsTheGameAtOnce) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    WriteScenario(
        "START",
        (std::string("VSET 5, 640, 480\n GC 5, 0, 200, 0\n GN 0, 0, 0\n") + GetParam() + "\n ED\n").c_str());
    const uint32_t start = plat::NowMs();
    plat::headless::ScheduleClose(start + 500);
    // This game has no confirmation-screen pictures: the screen says so, and the
    // plain question takes its place.
    plat::headless::QueueMessageBoxAnswer(plat::IDOK);
    plat::headless::QueueMessageBoxAnswer(plat::IDYES);
    theApp.Run();
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 2u);
    EXPECT_EQ(plat::headless::MessageBoxes()[1].textCp932, plat::Sjis(res::app::kQuitQuestion));
    EXPECT_FALSE(plat::headless::WindowOpen());
    EXPECT_LT(int32_t(plat::NowMs() - start), 2000);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectCloseTest,
                         ::testing::Values("GP 4, 5, 0, 0, 640, 480, 20000, 0, 0",
                                           "GPO 4, 5, 0, 0, 640, 480, 20000, 0, 0", "GO 20000, 0, 0, 0, 1"));

// GO with the music byte: the window's update ends it once the picture's fade is
// over and the music has stopped (here there is none), not before; Ctrl skips it.
class MusicFadeOutTest : public InputGameTest {
protected:
    void SetUp() override {
        InputGameTest::SetUp();
        StartWith(
            "VSET 0, 640, 480\n GC 0, 0, 200, 0\n GN 0, 0, 0\n GO 2000, 0, 0, 90, 1\n HS 1, 1\n"
            "loop:\n HINC 0\n JP loop\n");
        for (int pass = 0; pass < 20 && !wnd->GetVram()->IsEffectRunning(); ++pass) Pass();
        ASSERT_TRUE(wnd->GetVram()->IsEffectRunning());
    }
};

TEST_F(MusicFadeOutTest, EndsWhenThePictureHasFadedToo) {
    for (int pass = 0; pass < 100; ++pass) Pass(10);
    EXPECT_EQ(vm->GetVariable(1), 0);
    EXPECT_EQ(wnd->musicFade.fadeOutWait, 1);
    for (int pass = 0; pass < 110 && vm->GetVariable(1) == 0; ++pass) Pass(10);
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(wnd->musicFade.fadeOutWait, 0);
    EXPECT_EQ(GreenAt(*wnd->GetVram(), 320, 240), 0);
}

TEST_F(MusicFadeOutTest, CtrlEndsTheFadeOnItsFinalPicture) {
    Pass(100);
    Key(plat::VK_CONTROL, true);
    Pass();
    Pass();
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(GreenAt(*wnd->GetVram(), 320, 240), 0);
    Key(plat::VK_CONTROL, false);
}
