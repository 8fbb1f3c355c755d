// The GAD animation player: a file made here, its frames in order with and
// without loop, stops, and the slot side of opening and deleting animations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "support/ScratchDir.h"
#include "support/VramEffectFixture.h"
#include "tools/picenc/PicEnc.h"

namespace {

using namespace effect_test;

// The sheet: frame f is a 10 x 10 square of colour (f + 1) x 40 at (10 f, 0),
// with a black (transparent) corner pixel.
uint32_t FrameColour(int f) { return Bgr(uint8_t((f + 1) * 40), 0, uint8_t(255 - f)); }

class GadTest : public VramEffectFixture {
protected:
    void SetUp() override {
        VramEffectFixture::SetUp();
        picenc::Image sheet(40, 10);
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const uint32_t c = (x % 10 == 0 && y == 0) ? 0 : FrameColour(x / 10);
                sheet.Set(x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
            }
        }
        picenc::GadDefinition plain, captured, empty;
        plain.x = 100, plain.y = 50, plain.width = 10, plain.height = 10;
        for (int f = 0; f < 4; ++f) plain.frames.push_back({uint16_t(10 * f), 0, 30, false});
        captured = plain;
        captured.capture = true;
        captured.x = 300;
        empty.width = empty.height = 10;  // no frames
        dir.MakeFolder("GGD");
        dir.Write("GGD/ANIM.GAD", picenc::EncodeGad({plain, captured, empty}, picenc::EncodeFull(sheet)));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        vram.SetGfxPack(pack.get());
        vram.AnimPlayer().SetVariableSink([this](int32_t var, int32_t value) {
            published.push_back({var, value});
        });
    }
    CGadAnimPlayer& Player() { return vram.AnimPlayer(); }
    int FrameAt(int32_t x, int32_t y) {
        for (int f = 0; f < 4; ++f) {
            if (Displayed(x, y) == FrameColour(f)) return f;
        }
        return -1;
    }
    // Ticks of 17 ms until the frame changes; the frames seen in order.
    std::vector<int> Frames(int count, int32_t x) {
        std::vector<int> seen{FrameAt(x + 5, 55)};
        for (int i = 0; i < count; ++i) {
            const int before = seen.back();
            for (int t = 0; t < 10 && FrameAt(x + 5, 55) == before; ++t) Player().TickAll(1);
            seen.push_back(FrameAt(x + 5, 55));
        }
        return seen;
    }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    std::vector<std::pair<int32_t, int32_t>> published;
};

TEST_F(GadTest, FramesRunInOrderAndStopOnTheLastWithoutLoop) {
    ASSERT_TRUE(vram.OpenAnimation(5, "FOLDER\\ANIM.GGD"));  // base name + ".GAD"
    ASSERT_NE(vram.GetSlot(5), nullptr);
    ASSERT_TRUE(Player().LoadSlot(0, 0, 0, 7));
    Player().StartRange(0, 0);
    EXPECT_FALSE(Player().AnyRunning());  // the file is still open
    Player().CloseGad();
    Player().StartRange(0, 0);
    EXPECT_TRUE(Player().AnyRunning());
    EXPECT_EQ(FrameAt(105, 55), 0);
    // A frame of 30 ms is shown until the first tick past it: two ticks of 17.
    Player().TickAll(1);
    EXPECT_EQ(FrameAt(105, 55), 0);
    Player().TickAll(1);
    EXPECT_EQ(FrameAt(105, 55), 1);
    EXPECT_EQ(Frames(2, 100), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(Player().AnyRunning());
    EXPECT_EQ(published.back(), std::make_pair(7, 3));
    Player().TickAll(10);
    EXPECT_EQ(FrameAt(105, 55), 3);
    // A resume from the last frame starts again at frame 0.
    Player().ResumeRange(0, 0);
    EXPECT_EQ(FrameAt(105, 55), 0);
}

TEST_F(GadTest, LoopWrapsAndStopRewindsOrKeeps) {
    ASSERT_TRUE(vram.OpenAnimation(5, "ANIM"));
    ASSERT_TRUE(Player().LoadSlot(0, 0, 1, 9));
    Player().CloseGad();
    Player().SetLoop(0, 1);
    Player().StartRange(0, 0);
    EXPECT_EQ(FrameAt(105, 55), 1);  // the start frame
    EXPECT_EQ(Frames(5, 100), (std::vector<int>{1, 2, 3, 0, 1, 2}));
    EXPECT_TRUE(Player().AnyRunning());
    Player().StopRange(1, 0, 0);  // keeps the frame
    EXPECT_EQ(FrameAt(105, 55), 2);
    Player().ResumeRange(0, 0);
    Player().StopRange(0, 0, 0);  // rewinds to the start frame
    EXPECT_EQ(FrameAt(105, 55), 1);
    EXPECT_EQ(published.back(), std::make_pair(9, 1));
}

TEST_F(GadTest, CapturedBackgroundIsRestoredUnderTransparentPixels) {
    ASSERT_TRUE(vram.OpenAnimation(5, "ANIM"));
    ASSERT_TRUE(Player().LoadSlot(1, 1, 0, 0));
    Player().CloseGad();
    Player().StartRange(1, 1);
    EXPECT_EQ(FrameAt(305, 55), 0);
    EXPECT_EQ(Displayed(300, 50), OldPixel(300, 50));  // the sheet's black corner
    Player().TickAll(2);
    EXPECT_EQ(FrameAt(305, 55), 1);
    EXPECT_EQ(Displayed(300, 50), OldPixel(300, 50));
}

TEST_F(GadTest, DefinitionsWithoutFramesNeverRun) {
    ASSERT_TRUE(vram.OpenAnimation(5, "ANIM"));
    ASSERT_TRUE(Player().LoadSlot(2, 2, 0, 0));
    Player().CloseGad();
    Player().StartRange(2, 2);
    Player().ResumeRange(2, 2);
    Player().TickAll(100);
    EXPECT_FALSE(Player().AnyRunning());
    EXPECT_TRUE(published.empty());
}

TEST_F(GadTest, SlotSideOfOpeningAndDeleting) {
    // GAOPEN 0 only closes: the displayed picture stays.
    EXPECT_FALSE(vram.OpenAnimation(0, "ANIM"));
    ASSERT_NE(vram.GetSlot(0), nullptr);
    EXPECT_EQ(Displayed(3, 3), OldPixel(3, 3));
    EXPECT_FALSE(Player().IsOpen());
    // A refused second open keeps its slot's picture.
    ASSERT_TRUE(vram.OpenAnimation(5, "ANIM"));
    EXPECT_FALSE(vram.OpenAnimation(2, "ANIM"));
    ASSERT_NE(vram.GetSlot(2), nullptr);
    ASSERT_TRUE(Player().LoadSlot(0, 0, 0, 0));
    Player().CloseGad();
    // A file that is missing empties the slot.
    EXPECT_FALSE(vram.OpenAnimation(2, "NONE"));
    EXPECT_EQ(vram.GetSlot(2), nullptr);
    // Deleting all animations removes their sheets and slots.
    EXPECT_TRUE(Player().UsesVramSlot(5));
    vram.DeleteAllAnimations();
    EXPECT_EQ(vram.GetSlot(5), nullptr);
    EXPECT_FALSE(Player().UsesVramSlot(5));
    EXPECT_NE(vram.GetSlot(0), nullptr);
    // Frames whose sheet is gone are skipped, not drawn from nothing.
    ASSERT_TRUE(vram.OpenAnimation(6, "ANIM"));
    ASSERT_TRUE(Player().LoadSlot(0, 0, 0, 0));
    Player().CloseGad();
    delete vram.slots[6];
    vram.slots[6] = nullptr;
    Player().StartRange(0, 0);
    Player().TickAll(5);
    EXPECT_EQ(Displayed(105, 55), OldPixel(105, 55));
}

}  // namespace
