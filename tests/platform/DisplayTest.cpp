/*
 * Checks how the fixed 640 x 480 picture meets the window and the desktop. The letterbox cases are
 * pure arithmetic; the others run a window on the headless backend and read back what it recorded,
 * such as presents, the last frame, full-screen state and the cursor clip. The fixture resets that
 * recorded state around each test.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "support/SolidWindow.h"

namespace {

TEST(Letterbox, FitsCentresAndMapsBothWays) {
    struct Case {
        int w, h;
        plat::Letterbox want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
        {1280, 1024, {0, 32, 1280, 960}},    // bars above and below
        {800, 480, {80, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const plat::Letterbox b = plat::ComputeLetterbox(c.w, c.h);
        EXPECT_EQ(b.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.want.height) << c.w << "x" << c.h;
        // Every logical pixel survives the trip to the window and back.
        for (auto [lx, ly] : {std::pair{0, 0}, {639, 479}, {320, 240}, {1, 478}}) {
            // At 1920 x 1080 the scale is 2.25, so logical x 1 begins 2.25 pixels into the
            // picture. Rounding down to 242 would map back to 2 * 640 / 1440 = 0; only 243 and 244
            // return to 1.
            const plat::POINT wp = b.ToWindow(lx, ly);
            const plat::POINT back = b.ToLogical(wp.x, wp.y);
            EXPECT_EQ(back.x, lx);
            EXPECT_EQ(back.y, ly);
        }
    }
    const plat::Letterbox wide = plat::ComputeLetterbox(1920, 1080);
    // Clicks on the bars arrive outside the picture, never clamped onto its edge.
    EXPECT_EQ(wide.ToLogical(239, 500).x, -1);
    EXPECT_EQ(wide.ToLogical(1680, 500).x, 640);
    EXPECT_EQ(wide.ToLogical(1919, 1079).x, 640 + (1919 - 1680) * 640 / 1440);
    EXPECT_EQ(wide.ToLogical(240, 0).x, 0);
}

using DisplayTest = HeadlessTest;

// Notes each rectangle before the base class fills it, so a test can see both the area asked for
// and the pixels that came out.
class PaintingWindow : public test::SolidWindow {
public:
    PaintingWindow() : SolidWindow(0x00112233) {}
    std::vector<plat::RECT> painted;
    void OnPaint(const plat::RECT& r) override {
        painted.push_back(r);
        SolidWindow::OnPaint(r);
    }
};

TEST_F(DisplayTest, InvalidateAndUpdatePaintsTheClippedRectangleAndPresents) {
    PaintingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    const uint64_t before = plat::headless::PresentCount();
    // Reaches past the right and bottom edges; what is left after clipping is 600 to 640 by 470 to
    // 480. Pixel 0 lies outside it and must stay 0.
    const plat::RECT r{600, 470, 700, 500};
    w.InvalidateAndUpdate(&r);
    ASSERT_EQ(w.painted.size(), 1u);
    EXPECT_EQ(w.painted[0].right, 640);
    EXPECT_EQ(w.painted[0].bottom, 480);
    EXPECT_EQ(plat::headless::PresentCount(), before + 1);
    const auto& frame = plat::headless::LastFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    EXPECT_EQ(frame[479 * 640 + 639], 0x00112233u);
    EXPECT_EQ(frame[0], 0u);
    // Nothing to paint: no paint, no present.
    const plat::RECT outside{700, 0, 800, 10};
    w.InvalidateAndUpdate(&outside);
    EXPECT_EQ(w.painted.size(), 1u);
}

TEST_F(DisplayTest, DesktopModeAndFullScreenComeFromTheBackend) {
    plat::headless::SetDesktop(640, 480, 8);
    const plat::DesktopMode m = plat::GetDesktopMode();
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 480);
    EXPECT_EQ(m.bitsPerPixel, 8);
    PaintingWindow w;
    ASSERT_TRUE(w.Create("t", 10, 20, false));
    w.SetFullScreen(true);
    EXPECT_TRUE(plat::headless::WindowFullScreen());
    w.SetFullScreen(false);
    EXPECT_FALSE(plat::headless::WindowFullScreen());
    const plat::RECT clip{10, 10, 100, 100};
    plat::ClipCursor(&clip);
    ASSERT_NE(plat::headless::CursorClip(), nullptr);
    plat::ClipCursor(nullptr);
    EXPECT_EQ(plat::headless::CursorClip(), nullptr);
}

}  // namespace
