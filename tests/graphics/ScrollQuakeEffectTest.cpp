// The scroll view and the quake as effects of the game loop's tick.
#include <gtest/gtest.h>

#include "support/VramEffectFixture.h"

namespace {

using namespace effect_test;

uint32_t WidePixel(int32_t x, int32_t y) { return Bgr(uint8_t(x), uint8_t(x >> 8), uint8_t(y)); }

class ScrollTest : public VramEffectFixture {
protected:
    void SetUp() override {
        VramEffectFixture::SetUp();
        ASSERT_TRUE(vram.SetupSlot(3, 1280, 480));
        Paint(*vram.slots[3], WidePixel);
    }
    bool Start(uint8_t mode, int32_t duration) {
        return vram.StartScrollView(mode, 3, plat::RECT{0, 0, 1280, 480}, plat::RECT{0, 0, 640, 480}, {0, 0},
                                    {640, 0}, duration);
    }
};

TEST_F(ScrollTest, TimedViewMovesWithTheClockAndEndsAtItsEnd) {
    ASSERT_TRUE(Start(0, 1000));
    EXPECT_EQ(vram.CurrentEffect(), EffectKind::kScrollView);
    EXPECT_EQ(vram.runningEffect, 2);
    At(100);  // 640 x 100 / 1000
    EXPECT_EQ(vram.scrollSrcRect.left, 64);
    EXPECT_EQ(Shown(10, 7), WidePixel(74, 7));
    for (uint32_t t : {300u, 500u, 700u, 900u}) At(t);
    EXPECT_EQ(vram.scrollSrcRect.left, 576);
    At(1000);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kScrollView);
    EXPECT_FALSE(vram.scrollActive);
    EXPECT_EQ(vram.runningEffect, 0);
    EXPECT_EQ(Displayed(10, 7), WidePixel(650, 7));
}

TEST_F(ScrollTest, SkipLeavesTheViewWhereItIs) {
    ASSERT_TRUE(Start(0, 1000));
    At(150);
    EXPECT_TRUE(vram.SkipEffect());
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(10, 7), WidePixel(96 + 10, 7));
}

TEST_F(ScrollTest, ModeFiveEndsOnlyBySkipOrRightClick) {
    ASSERT_TRUE(Start(5, 100));
    At(5000);
    EXPECT_TRUE(vram.IsEffectRunning());
    vram.OnScrollRButtonDown();
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kScrollView);
    EXPECT_TRUE(vram.scrollRightUsed);

    ASSERT_TRUE(Start(5, 100));
    EXPECT_FALSE(vram.scrollRightUsed);
    At(5000);
    EXPECT_TRUE(vram.SkipEffect());
    EXPECT_FALSE(vram.IsEffectRunning());
}

TEST_F(ScrollTest, DragModesFollowTheMouseAndTheRightClick) {
    ASSERT_TRUE(Start(3, 1000));
    EXPECT_FALSE(vram.SkipEffect());  // a click drags here
    vram.OnScrollMouseMove(0, {300, 100});
    vram.OnScrollLButtonDown({300, 100});
    vram.OnScrollMouseMove(1, {200, 100});  // the picture follows the mouse
    EXPECT_EQ(vram.scrollSrcRect.left, 100);
    // The right click starts the timed movement from there at the start's speed:
    // (1000 / 640) x 540 = 540 ms.
    vram.OnScrollRButtonDown();
    EXPECT_EQ(vram.runningEffect, 2);
    At(200);  // a step counts 200 ms at most
    EXPECT_EQ(vram.scrollSrcRect.left, 100 + 200);
    At(400);
    At(540);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(0, 0), WidePixel(640, 0));
}

TEST_F(ScrollTest, NothingToScrollIsRefused) {
    EXPECT_FALSE(vram.StartScrollView(0, 9, plat::RECT{0, 0, 1280, 480}, plat::RECT{0, 0, 640, 480}, {0, 0},
                                      {640, 0}, 100));  // an empty slot
    EXPECT_FALSE(vram.StartScrollView(0, 3, plat::RECT{0, 0, 600, 480}, plat::RECT{0, 0, 640, 480}, {0, 0},
                                      {640, 0}, 100));  // fits in the view
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_FALSE(vram.scrollActive);
}

class QuakeTest : public VramEffectFixture {};

TEST_F(QuakeTest, ShakesUpLeftAndDownRightThenRestores) {
    ASSERT_TRUE(vram.StartQuake(2, 8, 4, 400));  // steps of 400 / 4 = 100 ms
    EXPECT_EQ(vram.CurrentEffect(), EffectKind::kQuake);
    EXPECT_FALSE(vram.SkipEffect());
    At(0);  // up-left: the window shows the picture from (8, 4), black at the far edges
    EXPECT_TRUE(vram.quakeActive);
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(28, 34));
    EXPECT_EQ(WindowPixel(635, 30), 0u);
    EXPECT_EQ(WindowPixel(20, 477), 0u);
    At(100);  // not past the step yet
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(28, 34));
    At(101);  // down-right
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(12, 26));
    EXPECT_EQ(WindowPixel(3, 30), 0u);
    EXPECT_EQ(WindowPixel(20, 2), 0u);
    At(202);  // up-left again
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(28, 34));
    At(303);  // the second down-right jump restores the picture instead
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kQuake);
    EXPECT_FALSE(vram.quakeActive);
    EXPECT_EQ(vram.runningEffect, 0);
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(20, 30));
}

TEST_F(QuakeTest, RefusedOrClampedMovements) {
    EXPECT_FALSE(vram.StartQuake(0, 8, 4, 400));
    EXPECT_FALSE(vram.StartQuake(2, 8, 4, 0));
    EXPECT_FALSE(vram.StartQuake(2, 0, -3, 400));
    EXPECT_FALSE(vram.IsEffectRunning());
    // A negative side with the other >= 1 is held to 0: only vertical shakes.
    ASSERT_TRUE(vram.StartQuake(1, -5, 3, 100));
    EXPECT_EQ(vram.quakeDx, 0);
    At(0);
    PaintWindow();
    EXPECT_EQ(WindowPixel(20, 30), OldPixel(20, 33));
    At(51);
    EXPECT_FALSE(vram.IsEffectRunning());
    // A forced end restores the picture at once.
    ASSERT_TRUE(vram.StartQuake(1000000, 700, 4, 100000));
    At(1);
    EXPECT_EQ(vram.quakeDx, 640);
    vram.FinishEffect();
    EXPECT_FALSE(vram.quakeActive);
}

}  // namespace
