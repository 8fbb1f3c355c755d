// The screen base's pictures: hit masks from packed pictures, plane ownership and
// failures, composed button looks, sprite movers over the snapshot, and the fade
// that becomes a plain copy at full effect speed.
#include <gtest/gtest.h>

#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "screens/ScreenFixture.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

using screentest::FakeHost;
using screentest::PixelOf;
using screentest::ProbeScreen;

namespace {

// An 8-bit picture whose pixel values are the given bytes, row by row.
picenc::Bytes MaskPicture(int32_t w, int32_t h, uint8_t (*value)(int32_t x, int32_t y)) {
    return picenc::EncodeValueMap(w, h, value);
}

// The caller owns the returned surface, and the tests put it straight into a unique_ptr. The
// colour is packed as 0xRRGGBB, so 0x112233 fills with 0x11, 0x22, 0x33. Pass false for noMask
// when black pixels must let the background through, as the face picture below needs.
CSurface* SolidSurface(int32_t w, int32_t h, uint32_t rgb, bool noMask = true) {
    auto* s = new CSurface;
    s->Create32(w, h, noMask);
    s->Fill(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    return s;
}

class ScreenPlanesTest : public ::testing::Test {
protected:
    void TearDown() override { plat::headless::Reset(); }
    void SetUp() override {
        // The pack's own message about a missing entry goes to the headless box.
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.gfxPack = pack.get();
        // A fatal failure here makes gtest skip the test body, so the tests can count on an open
        // screen.
        ASSERT_TRUE(screen.Open());
        screen.Update(1000, plat::POINT{600, 400});
        // Drops the repaints from opening, because several tests expect an exact number of their
        // own.
        host.TakeRepaints();
    }

    // Declaration order matters: the screen is built with the host's address and the host points
    // at the pack, so destruction in reverse order takes the screen down first and the folder
    // last.
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    FakeHost host;
    ProbeScreen screen{&host};
};

TEST_F(ScreenPlanesTest, HitMaskFromASmallPictureHasNoButtonOutside) {
    // 300x200: button 5, then button 0, then none (255); the rest of 640x480 is none too.
    dir.Write("GGD/TEST_S.GGD", MaskPicture(300, 200, [](int32_t x, int32_t) -> uint8_t {
                  return x < 100 ? 5 : x < 200 ? 0 : 255;
              }));
    ASSERT_TRUE(screen.LoadHitMask("TEST_S.GGD"));
    // The points sit on both sides of the borders: x 99 and 100 part button 5 from button 0, x 199
    // and 200 part button 0 from none, and x 300 and y 200 are the first positions outside the
    // picture. Button 0 is a real button, so "none" has to be 255.
    struct Case {
        int32_t x, y;
        int expected;
    } cases[] = {{0, 0, 5},       {99, 199, 5},  {100, 0, 0},   {199, 199, 0},  {200, 0, 255},
                 {299, 199, 255}, {300, 0, 255}, {0, 200, 255}, {639, 479, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(screen.HitTest(plat::POINT{c.x, c.y}), c.expected) << c.x << "," << c.y;

    // A missing mask leaves no mask at all: nothing can be clicked.
    EXPECT_FALSE(screen.LoadHitMask("NONE.GGD"));
    EXPECT_EQ(screen.GetHitMask(), nullptr);
    // This same point gave 5 with the first mask, so the failed load must have dropped the old
    // mask rather than kept it.
    EXPECT_EQ(screen.HitTest(plat::POINT{0, 0}), 255);
}

TEST_F(ScreenPlanesTest, PlaneServicesRefuseBadPlanesAndReportLoadFailures) {
    // The arguments are mode, source plane, source x and y, width, height, destination plane,
    // destination x and y. Plane 32 is refused as a number, while plane 5 is refused because
    // nothing has been put in it.
    EXPECT_FALSE(screen.Blit(0, 32, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(screen.Blit(0, 5, 0, 0, 1, 1, 0, 0, 0)) << "empty source plane";
    EXPECT_FALSE(screen.Blit(2, 0, 0, 0, 1, 1, 0, 0, 0)) << "unknown mode";
    EXPECT_FALSE(screen.CreatePlane(3, 0, 10));
    EXPECT_FALSE(screen.AttachSurface(3, nullptr));
    EXPECT_FALSE(screen.SetNavEntry(64, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(screen.AttachPlane(4, 12)) << "no surface of kind 12";
    EXPECT_EQ(screen.GetPlaneKind(4), -1);
    ScreenCell cell;
    EXPECT_FALSE(screen.GetCell(&cell, 0, 0)) << "plane 0 carries no cells";

    EXPECT_FALSE(screen.LoadPlane(2, "MISSING.GG1"));
    // A count of exactly one also shows that the refused calls above reported nothing to the host.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], plat::Sjis("MISSING.GG1 のロードに失敗しました。"));

    // A created plane is maskless with a transparent alpha plane, and owned.
    ASSERT_TRUE(screen.CreatePlane(2, 30, 20));
    const CSurface* created = screen.GetPlaneSurface(2);
    EXPECT_TRUE(created->IsMaskless());
    EXPECT_TRUE(created->HasAlphaPlane());
    EXPECT_EQ(created->GetAlpha()[0], 0);
    // The surface that "created" points to is freed by this call, so the pointer must not be used
    // from here on.
    EXPECT_TRUE(screen.CreatePlane(2, 10, 10)) << "replacing frees the old surface (the sanitizer checks)";
    EXPECT_TRUE(screen.ReleasePlane(2));
    EXPECT_EQ(screen.GetPlaneSurface(2), nullptr);
}

TEST_F(ScreenPlanesTest, OnlyScreenLinkedPlanesWidenTheDirtyRectangle) {
    // An attached surface stays the test's property, unlike one made by CreatePlane, which the
    // screen frees.
    std::unique_ptr<CSurface> other(SolidSurface(100, 100, 0x112233));
    ASSERT_TRUE(screen.AttachSurface(1, other.get()));
    ASSERT_TRUE(screen.CreatePlane(2, 50, 50));
    screen.Blit(0, 1, 0, 0, 10, 10, 2, 0, 0);
    EXPECT_FALSE(screen.FlushDirty()) << "plane 2 is not on the screen";

    screen.Blit(0, 1, 0, 0, 10, 10, 0, 20, 30);
    // The second area ends at 600 + 5 = 605 and 470 + 5 = 475. Joined with the first, which starts
    // at (20, 30), it gives one rectangle around both rather than two repaints.
    screen.Blit(1, 1, 0, 0, 5, 5, 0, 600, 470);
    EXPECT_EQ(PixelOf(host.snapshot, 20, 30), 0x112233u);
    EXPECT_TRUE(screen.FlushDirty());
    auto repaints = host.TakeRepaints();
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].left, 20);
    EXPECT_EQ(repaints[0].top, 30);
    EXPECT_EQ(repaints[0].right, 605);
    EXPECT_EQ(repaints[0].bottom, 475);
    EXPECT_FALSE(screen.FlushDirty()) << "the rectangle is empty again";
}

TEST_F(ScreenPlanesTest, TextWaitsForTheNextFlushThatHasOtherDrawing) {
    CVramManager vram;
    host.vram = &vram;
    ASSERT_TRUE(screen.DrawText(0, 300, 200, "AB", false, 16, 0xFFFFFF, 0));
    EXPECT_FALSE(screen.FlushDirty()) << "text alone does not repaint";
    EXPECT_TRUE(host.TakeRepaints().empty());

    screen.AddDirtyRect(10, 10, 20, 20);
    ASSERT_TRUE(screen.FlushDirty());
    auto repaints = host.TakeRepaints();
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].left, 10);
    EXPECT_EQ(repaints[0].top, 10);
    // The left and top come from the added rectangle, the right and bottom from the text: 300 + 16
    // = 316 and 200 + 16 = 216. They are lower bounds, so the exact text extent is left open.
    EXPECT_GE(repaints[0].right, 316) << "the text's rectangle went out with it";
    EXPECT_GE(repaints[0].bottom, 216);
}

TEST_F(ScreenPlanesTest, ComposedLooksAreOneCopyEach) {
    // Base: grey; face picture: a red face at (0,0) and a blue one at (20,0), both
    // 20x10 with a black (transparent) left half, meant for (200, 300).
    std::unique_ptr<CSurface> base(SolidSurface(640, 480, 0x808080));
    std::unique_ptr<CSurface> face(SolidSurface(40, 10, 0xFF0000, false));
    face->FillRectRGB(plat::RECT{20, 0, 40, 10}, 0, 0, 255);
    face->FillRectRGB(plat::RECT{0, 0, 10, 10}, 0, 0, 0);
    face->FillRectRGB(plat::RECT{20, 0, 30, 10}, 0, 0, 0);
    // A cell holds the destination x and y, the source x and y, then width and height. Both faces
    // share one destination, as two looks of a button do.
    face->cells[0] = SpriteCell{200, 300, 0, 0, 20, 10};
    face->cells[1] = SpriteCell{200, 300, 20, 0, 20, 10};
    ASSERT_TRUE(screen.AttachSurface(1, base.get()));
    ASSERT_TRUE(screen.AttachSurface(2, face.get()));
    ASSERT_TRUE(screen.CreatePlane(3, 100, 100));

    ButtonImages first, second;
    // Base plane, face plane, then one face cell per look; -1 leaves a look out, which shows as
    // set being 0.
    CSysScreen::SetButtonStateImages(&first, 1, 2, 0, 1, -1, -1);
    CSysScreen::SetButtonStateImages(&second, 1, 2, 1, -1, -1, -1);
    EXPECT_EQ(first.images[2].set, 0);
    ASSERT_TRUE(screen.ComposeButton(3, &first));
    ASSERT_TRUE(screen.ComposeButton(3, &second));
    // The first button has two looks of 20 pixels, which makes 40; the second has one look and
    // does not widen the strip. Two rows of 10 make the height 20, so the second button's look
    // starts at y 10.
    EXPECT_EQ(screen.GetStripWidth(), 40);
    EXPECT_EQ(screen.GetStripHeight(), 20) << "one row per button";

    const ScreenCell& hoverLook = first.cells[1];
    EXPECT_EQ(hoverLook.sx, 20);
    EXPECT_EQ(hoverLook.sy, 0);
    EXPECT_EQ(hoverLook.dx, 200);
    EXPECT_EQ(hoverLook.dy, 300);
    EXPECT_EQ(second.cells[0].sy, 10);

    // The look covers x 200 to 219. Pixel 202 is 2 into it, in the black half; 215 is 15 into it,
    // in the blue half; 221 lies beyond it and keeps the snapshot's background.
    ASSERT_TRUE(screen.BlitCell(0, hoverLook));
    EXPECT_EQ(PixelOf(host.snapshot, 202, 305), 0x808080u) << "the base shows through the black half";
    EXPECT_EQ(PixelOf(host.snapshot, 215, 305), 0x0000FFu);
    EXPECT_EQ(PixelOf(host.snapshot, 221, 305), 0x0A0A0Au) << "nothing past the look";

    ButtonImages broken;
    CSysScreen::SetButtonStateImages(&broken, 9, 2, 0, -1, -1, -1);
    EXPECT_FALSE(screen.ComposeButton(3, &broken)) << "an empty base plane fails the composition";
}

TEST_F(ScreenPlanesTest, MoverSlidesOverItsOwnBackgroundAndFinishes) {
    std::unique_ptr<CSurface> sprite(SolidSurface(10, 10, 0x00FF00));
    ASSERT_TRUE(screen.AttachSurface(1, sprite.get()));
    // The slide is timed from the screen's own clock, which SetUp left at 1000, so it is set by
    // hand before the mover is made.
    screen.now = 5000;
    ASSERT_TRUE(screen.MoveSprite(1, 0, 0, 10, 10, 100, 50, 200, 50, 1000, 100));
    EXPECT_TRUE(screen.AnyMoverActive());

    // The slide waits 100 ms, then covers 100 pixels in 1000 ms from 5100. At 5600 half the time
    // has passed, giving 150; at 6099 the position 199.9 is cut to 199; at 6100 it arrives at 200.
    struct Step {
        uint32_t now;
        int32_t x;  // where the sprite's left edge is
    } steps[] = {{5050, 100}, {5100, 100}, {5600, 150}, {6099, 199}, {6100, 200}};
    for (const Step& step : steps) {
        EXPECT_TRUE(screen.Update(step.now, plat::POINT{600, 400}));
        EXPECT_EQ(screen.state, CSysScreen::kRunning);
        EXPECT_EQ(PixelOf(host.snapshot, step.x, 55), 0x00FF00u) << step.now;
        // At x 100 the sprite has not moved yet, so there is no trail to look for.
        if (step.x > 100) {
            EXPECT_EQ(PixelOf(host.snapshot, step.x - 1, 55), 0x0A0A0Au) << "no trail at " << step.now;
        }
        EXPECT_EQ(PixelOf(host.snapshot, step.x + 10, 55), 0x0A0A0Au) << step.now;
        EXPECT_FALSE(host.TakeRepaints().empty());
    }
    EXPECT_FALSE(screen.AnyMoverActive()) << "all movers at their end are freed";

    // Finishing puts a running slide at its end at once.
    screen.now = 7000;
    // This slide is vertical: (305, 405) lies inside the sprite at its end, and (305, 305) inside
    // its starting place, which must show the background again.
    ASSERT_TRUE(screen.MoveSprite(1, 0, 0, 10, 10, 300, 300, 300, 400, 5000, 0));
    screen.FinishMovers();
    EXPECT_FALSE(screen.AnyMoverActive());
    EXPECT_EQ(PixelOf(host.snapshot, 305, 405), 0x00FF00u);
    EXPECT_EQ(PixelOf(host.snapshot, 305, 305), 0x0A0A0Au);

    // A mover draws over the snapshot, so without one the call is refused.
    host.hasSnapshot = false;
    EXPECT_FALSE(screen.MoveSprite(1, 0, 0, 10, 10, 0, 0, 1, 1, 10, 0));
}

TEST_F(ScreenPlanesTest, FadeRunsTheScaledCrossfadeOrCopiesAtOnce) {
    std::unique_ptr<CSurface> picture(SolidSurface(640, 480, 0x336699));
    ASSERT_TRUE(screen.AttachSurface(1, picture.get()));
    host.effectSpeed = 50;
    ASSERT_TRUE(screen.FadeBlit(1, 0, 0, 640, 480, 0, 0, 401));
    // At speed 50 half of the duration is left: 401 becomes 200.5, cut to 200. The odd number pins
    // the rounding.
    EXPECT_EQ(host.crossfades, (std::vector<uint32_t>{200}));
    EXPECT_TRUE(host.TakeRepaints().empty());

    host.effectSpeed = 100;
    ASSERT_TRUE(screen.FadeBlit(1, 0, 0, 640, 480, 0, 0, 400));
    // Still the one crossfade from before: at full speed the picture is copied and the screen asks
    // for the repaint itself, which the crossfade path did not do.
    EXPECT_EQ(host.crossfades.size(), 1u);
    EXPECT_EQ(PixelOf(host.snapshot, 320, 240), 0x336699u);
    ASSERT_EQ(host.TakeRepaints().size(), 1u);
}

TEST_F(ScreenPlanesTest, StringsAreOwnedCopies) {
    std::string text = "MENU.gg3";
    screen.SetString(4, text.c_str());
    // Changing the caller's buffer would show through if the screen had kept the pointer instead
    // of a copy.
    text[0] = 'X';
    EXPECT_STREQ(screen.GetString(4), "MENU.gg3");
    screen.SetString(4, nullptr);
    EXPECT_STREQ(screen.GetString(4), "MENU.gg3") << "a null text changes nothing";
    screen.SetString(32, "x");
    EXPECT_EQ(screen.GetString(32), nullptr);
}

}  // namespace
