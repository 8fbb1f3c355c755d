// A screen's crossfade runs on after the call that started it: the picture it
// fades to must outlive the screen's own planes, which a closing screen frees at
// once.
#include <gtest/gtest.h>

#include "screens/ScreenFixture.h"

namespace {

// Keeps the picture of the last crossfade, as the VRAM manager's running effect does.
class FadeKeepingHost : public screentest::FakeHost {
public:
    bool Crossfade(CSurface* surface, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   uint32_t) override {
        fading = surface;
        return true;
    }
    CSurface* fading = nullptr;
};

TEST(ScreenFadeTest, TheFadedPictureOutlivesTheResetOfAClosingScreen) {
    FadeKeepingHost host;
    screentest::ProbeScreen screen(&host);
    ASSERT_TRUE(screen.Open());
    ASSERT_TRUE(screen.CreatePlane(6, 640, 480));
    screen.GetPlaneSurface(6)->Fill(0x12, 0x34, 0x56);
    ASSERT_TRUE(screen.FadeBlit(6, 0, 0, 640, 480, 0, 0, 200));
    ASSERT_NE(host.fading, nullptr);
    screen.Reset();  // what a closing screen does right after its fade starts
    EXPECT_EQ(screentest::PixelOf(*host.fading, 320, 240), 0x123456u) << "the fade still reads its picture";
}

}  // namespace
