// The virtual VRAM: slot sizes after loads, slot numbers, repaints, painting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

namespace {

uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

picenc::Bytes SolidFull(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) image.Set(x, y, b, g, r);
    }
    return picenc::EncodeFull(image);
}

constexpr uint32_t kRed = 0xFF0000;  // BGRX read little-endian: red in the third byte

class VramTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        dir.Write("GGD/P320.GG1", SolidFull(320, 240, 255, 0, 0));
        dir.Write("GGD/P800.GG1", SolidFull(800, 600, 255, 0, 0));
        dir.Write("GGD/P800W.GG1", SolidFull(800, 240, 255, 0, 0));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        ASSERT_TRUE(vram.Init());
        vram.SetGfxPack(pack.get());
        vram.SetRepaintHandler([this](const plat::RECT& r) { repaints.push_back(r); });
    }

    std::vector<plat::RECT> TakeRepaints() { return std::exchange(repaints, {}); }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    CVramManager vram;
    std::vector<plat::RECT> repaints;
};

bool Equal(const plat::RECT& a, const plat::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(VramTest, LoadSizesIntoAFullScreenSlot) {
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t blackX, blackY;  // outside the picture (-1: none)
    };
    const Case cases[] = {
        {"P320", 640, 480, 400, 300},  // pasted top-left into black of the old size
        {"P800", 800, 600, -1, -1},    // replaces the slot's surface
        {"P800W", 800, 480, 10, 300},  // the larger extent on each side
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vram.SetupSlot(3, 640, 480));
        ASSERT_TRUE(vram.LoadImageToSlot(3, c.name)) << c.name;
        const CSurface* s = vram.GetSlot(3);
        EXPECT_EQ(s->GetSize().cx, c.width) << c.name;
        EXPECT_EQ(s->GetSize().cy, c.height) << c.name;
        EXPECT_EQ(PixelOf(*s, 10, 10), kRed) << c.name;
        if (c.blackX >= 0) {
            EXPECT_EQ(PixelOf(*s, c.blackX, c.blackY), 0u) << c.name;
        }
    }
}

TEST_F(VramTest, SlotNumbers) {
    EXPECT_FALSE(vram.SetupSlot(130, 10, 10));  // refused: fatal for the script
    EXPECT_FALSE(vram.SetupSlot(-1, 10, 10));
    EXPECT_EQ(vram.GetSlot(2), nullptr);
    EXPECT_TRUE(vram.LoadImageToSlot(130, "P320"));  // loads use the number mod 128
    ASSERT_NE(vram.GetSlot(2), nullptr);
    EXPECT_EQ(vram.GetSlot(2)->GetSize().cx, 320);
    EXPECT_FALSE(vram.LoadImageToSlot(-5, "P320"));

    EXPECT_TRUE(vram.SetupSlot(2, 0, 10));  // width 0 empties the slot
    EXPECT_EQ(vram.GetSlot(2), nullptr);
    vram.DisplaySlot(2, 0, 0);  // an empty slot is not shown
    EXPECT_FALSE(vram.displayOn);
    EXPECT_TRUE(TakeRepaints().empty());
}

TEST_F(VramTest, MissingPicturesQuietIntoEmptySlotsLoudIntoOccupiedOnes) {
    EXPECT_FALSE(vram.LoadImageToSlot(9, "NOPE"));
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    EXPECT_FALSE(vram.LoadImageToSlot(0, "NOPE"));
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    EXPECT_NE(plat::headless::MessageBoxes()[0].textCp932.find("NOPE"), std::string::npos);
    EXPECT_EQ(vram.GetSlot(0)->GetSize().cx, 640);  // the old surface stays
}

TEST_F(VramTest, RepaintRectangles) {
    const plat::RECT screen{0, 0, 640, 480};
    vram.DisplaySlot(0, 0, 0);
    auto r = TakeRepaints();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(Equal(r[0], screen));
    vram.DisplaySlot(0, 0, 0);  // already shown there: nothing
    EXPECT_TRUE(TakeRepaints().empty());

    vram.DisplaySlot(0, 10, 20);
    TakeRepaints();
    ASSERT_TRUE(vram.LoadImageToSlot(5, "P320"));
    vram.CopySlot(5, 0, 0, 50, 40, 0, 100, 100);  // offset by minus the origin
    r = TakeRepaints();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(Equal(r[0], (plat::RECT{90, 80, 140, 120})));
    vram.CopySlotTransparent(5, 0, 0, 50, 40, 0, 630, 470);  // clipped to the slot first
    r = TakeRepaints();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(Equal(r[0], (plat::RECT{620, 450, 630, 460})));
    vram.CopySlot(0, 0, 0, 50, 40, 5, 0, 0);  // into a slot not shown
    EXPECT_TRUE(TakeRepaints().empty());

    ASSERT_TRUE(vram.ZoomCopy(0, 5, 0, 0, 10, 10, 0, 60, 50, 20, 70));  // reversed x: mirrored
    r = TakeRepaints();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(Equal(r[0], (plat::RECT{10, 30, 50, 50})));
    EXPECT_FALSE(vram.ZoomCopy(2, 5, 0, 0, 10, 10, 0, 0, 0, 10, 10));
    EXPECT_FALSE(vram.ZoomCopy(1, 5, 0, 0, 10, 10, 0, 0, 0, INT32_MAX, 10));  // capped, not wrapped

    for (auto op : std::initializer_list<std::function<void()>>{[&] { vram.ClearSlot(0, 1, 2, 3); },
                                                                [&] { vram.SetupSlot(0, 640, 480); },
                                                                [&] { vram.DisplayOff(); }}) {
        op();
        r = TakeRepaints();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(Equal(r[0], screen));
    }
    vram.DisplayOff();  // already off
    EXPECT_TRUE(TakeRepaints().empty());
}

TEST_F(VramTest, ZoomCopyMirrorsAndPastesBlackAsTransparent) {
    ASSERT_TRUE(vram.SetupSlot(4, 2, 1));
    vram.GetSlot(4)->FillRectRGB(plat::RECT{0, 0, 1, 1}, 0, 0, 255);  // blue left, black right
    vram.ClearSlot(0, 0, 255, 0);
    ASSERT_TRUE(vram.ZoomCopy(1, 4, 0, 0, 2, 1, 0, 8, 0, 0, 4));  // 2x wider and 4x higher, mirrored
    const CSurface& s = *vram.GetSlot(0);
    EXPECT_EQ(PixelOf(s, 7, 2), 0x0000FFu);  // blue now on the right
    EXPECT_EQ(PixelOf(s, 0, 2), 0x00FF00u);  // black was transparent: green stays
}

TEST_F(VramTest, PaintComposesTheDisplayedSlotAtItsOrigin) {
    plat::Bitmap window;
    ASSERT_TRUE(window.Create32(640, 480));
    plat::DC dc(&window);
    dc.FillSolidRect(plat::RECT{0, 0, 640, 480}, plat::Rgb(9, 9, 9));
    vram.OnPaint(&dc, nullptr);  // display off: black
    EXPECT_EQ(window.GetPixel(5, 5), 0u);

    ASSERT_TRUE(vram.LoadImageToSlot(6, "P320"));
    vram.DisplaySlot(6, 300, 200);  // shows slot pixels from (300, 200)
    dc.FillSolidRect(plat::RECT{0, 0, 640, 480}, plat::Rgb(9, 9, 9));
    vram.OnPaint(&dc, nullptr);
    EXPECT_EQ(window.GetPixel(19, 39), plat::Rgb(255, 0, 0));
    EXPECT_EQ(window.GetPixel(20, 40), 0u);  // beyond the slot: black

    const plat::RECT update{0, 0, 10, 10};
    vram.ClearSlot(6, 0, 0, 200);
    vram.OnPaint(&dc, &update);
    EXPECT_EQ(window.GetPixel(9, 9), plat::Rgb(0, 0, 200));
    EXPECT_EQ(window.GetPixel(15, 15), plat::Rgb(255, 0, 0));  // outside the update: unchanged

    // A pop-up's own bitmap gets the game picture without windows.
    plat::Bitmap popup;
    ASSERT_TRUE(popup.Create32(30, 30));
    plat::DC popupDc(&popup);
    vram.PaintRect(plat::RECT{10, 30, 30, 50}, &popupDc, 5, 5);
    EXPECT_EQ(popup.GetPixel(5, 5), plat::Rgb(0, 0, 200));
    EXPECT_EQ(popup.GetPixel(24, 24), 0u);  // window (29, 49) is beyond the slot
}

TEST_F(VramTest, ThumbnailAndCapture) {
    vram.SetSaveRecordReader([](int32_t slot, int64_t offset, void* buffer, size_t size) {
        if (slot != 7 || offset != 56) return false;
        auto* p = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < size; i += 3) p[i] = 0, p[i + 1] = 0, p[i + 2] = uint8_t(i < 3 ? 0 : 180);
        return true;
    });
    vram.ClearSlot(0, 0, 99, 0);
    vram.DisplaySlot(0, 0, 0);
    TakeRepaints();
    EXPECT_FALSE(vram.LoadSaveThumbnailToSlot(3, 0, 0, 0));
    ASSERT_TRUE(vram.LoadSaveThumbnailToSlot(7, 0, 100, 50));
    EXPECT_TRUE(TakeRepaints().empty());  // shows at the next repaint
    const CSurface& s = *vram.GetSlot(0);
    EXPECT_EQ(PixelOf(s, 101, 50), 0xB40000u);
    // The thumbnail was filled black before its pixels came in, so its wholly
    // transparent mask comes along with it.
    EXPECT_TRUE(s.IsMaskTransparent(101, 50));
    EXPECT_FALSE(s.IsMaskTransparent(99, 50));

    std::unique_ptr<CSurface> shot(vram.CaptureScreen());
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelOf(*shot, 101, 50), 0xB40000u);
    EXPECT_EQ(PixelOf(*shot, 5, 5), 0x006300u);
}

}  // namespace
