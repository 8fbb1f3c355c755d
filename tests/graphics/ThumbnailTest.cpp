// Thumbnails of saved games: a 640x480 picture shrunk to 96x72, three bytes a pixel.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int kW = 96, kH = 72;

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        ASSERT_TRUE(vram.Init());
        // Top half red, bottom left green, bottom right blue.
        CSurface* s = vram.GetSlot(0);
        s->FillRectRGB({0, 0, 640, 240}, 255, 0, 0);
        s->FillRectRGB({0, 240, 320, 480}, 0, 255, 0);
        s->FillRectRGB({320, 240, 640, 480}, 0, 0, 255);
        vram.GetSlot(1)->FillRectRGB({0, 0, 640, 480}, 10, 20, 30);
    }
    // Blue, green, red of thumbnail pixel (x, y).
    static std::vector<int> At(const std::vector<uint8_t>& t, int x, int y) {
        const uint8_t* p = &t[(size_t(y) * kW + x) * 3];
        return {p[0], p[1], p[2]};
    }
    std::vector<uint8_t> Grab(int32_t slot) {
        std::vector<uint8_t> t(kW * kH * 3, 0xAB);
        vram.GrabThumbnail(t.data(), slot);
        return t;
    }
    CVramManager vram;
};

TEST_F(ThumbnailTest, DisplayedSlotIsShrunkTopRowFirstInBlueGreenRed) {
    vram.DisplaySlot(0, 0, 0);
    const auto t = Grab(-1);
    EXPECT_EQ(At(t, 0, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(t, 95, 30), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(t, 10, 60), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(t, 90, 71), (std::vector<int>{255, 0, 0}));
}

TEST_F(ThumbnailTest, NamedSlotAndItsNumberModulo128) {
    vram.DisplaySlot(0, 0, 0);
    EXPECT_EQ(At(Grab(1), 50, 40), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(At(Grab(129), 50, 40), (std::vector<int>{30, 20, 10}));
}

TEST_F(ThumbnailTest, BlackWhenDisplayOffOrSlotMissing) {
    const std::vector<uint8_t> black(kW * kH * 3, 0);
    EXPECT_EQ(Grab(-1), black);  // display never switched on
    vram.DisplaySlot(0, 0, 0);
    EXPECT_EQ(Grab(7), black);   // empty slot
    EXPECT_EQ(Grab(-5), black);  // negative numbers other than -1 name no slot
    vram.DisplayOff();
    EXPECT_EQ(Grab(0), black);
}

}  // namespace
