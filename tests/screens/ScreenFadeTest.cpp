// A screen's crossfade runs on after the call that started it: the picture it
// fades to must outlive the screen's own planes, which a closing screen frees at
// once.
#include <gtest/gtest.h>

#include "graphics/VramManager.h"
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

// Runs the crossfade in a real VRAM manager into the host's snapshot.
class VramFadeHost : public screentest::FakeHost {
public:
    VramFadeHost() {
        EXPECT_TRUE(manager.Init(nullptr));
        manager.SetSnapshotProvider([this] { return &snapshot; });
        manager.displayOn = 1;
        manager.SetEffectsFrameByFrame(true);
        vram = &manager;
    }
    bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                   uint32_t ms) override {
        fading = surface;
        manager.CrossfadeRect(surface, sx, sy, w, h, dx, dy, int32_t(ms));
        return manager.CurrentEffect() == EffectKind::kCrossfade;
    }
    CVramManager manager;
    CSurface* fading = nullptr;
};

TEST(ScreenFadeTest, APlaneLetGoHandsItsOwnPictureToTheFade) {
    VramFadeHost host;
    screentest::ProbeScreen screen(&host);
    ASSERT_TRUE(screen.Open());
    ASSERT_TRUE(screen.CreatePlane(6, 640, 480));
    CSurface* picture = screen.GetPlaneSurface(6);
    picture->Fill(0x12, 0x34, 0x56);
    ASSERT_TRUE(screen.FadeBlit(6, 0, 0, 640, 480, 0, 0, 60000, true));
    EXPECT_EQ(host.fading, picture) << "no copy made";
    EXPECT_EQ(screen.GetPlaneSurface(6), nullptr);
    // Passes of the screen while the fade runs keep its picture; its end draws it.
    screen.Update(1, plat::POINT{0, 0});
    screen.Update(2, plat::POINT{0, 0});
    ASSERT_EQ(host.manager.CurrentEffect(), EffectKind::kCrossfade);
    host.manager.FinishEffect();
    EXPECT_EQ(screentest::PixelOf(host.snapshot, 320, 240), 0x123456u);
    screen.Update(3, plat::POINT{0, 0});

    // A plane kept is copied: drawing into it later does not change the fade.
    ASSERT_TRUE(screen.CreatePlane(7, 640, 480));
    screen.GetPlaneSurface(7)->Fill(0x01, 0x02, 0x03);
    ASSERT_TRUE(screen.FadeBlit(7, 0, 0, 640, 480, 0, 0, 60000));
    EXPECT_NE(host.fading, screen.GetPlaneSurface(7));
    screen.GetPlaneSurface(7)->Fill(0x77, 0x77, 0x77);
    host.manager.FinishEffect();
    EXPECT_EQ(screentest::PixelOf(host.snapshot, 320, 240), 0x010203u);

    // With no time to fade the picture is drawn at once and the plane still let go.
    host.effectSpeed = 100;
    ASSERT_TRUE(screen.CreatePlane(8, 640, 480));
    screen.GetPlaneSurface(8)->Fill(0x0A, 0x0B, 0x0C);
    ASSERT_TRUE(screen.FadeBlit(8, 0, 0, 640, 480, 0, 0, 500, true));
    EXPECT_EQ(screen.GetPlaneSurface(8), nullptr);
    EXPECT_EQ(screentest::PixelOf(host.snapshot, 320, 240), 0x0A0B0Cu);
}

}  // namespace
