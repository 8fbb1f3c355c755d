// The command windows' look: the framed background built from a sheet's corner
// and edge cells, the back buffer, the text rectangle, and
// painting only while shown.
#include <gtest/gtest.h>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "io/GameAppSettings.h"
#include "platform/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "textwnd/CmdWnd.h"
#include "tools/picenc/PicEnc.h"

namespace {

// A 48 x 60 sheet of 3 x 3 cells of 16 x 20, cell (c, r) coloured (40 c + 10, 40 r + 10, 200).
uint32_t CellColour(int c, int r) { return uint32_t(40 * c + 10) << 16 | uint32_t(40 * r + 10) << 8 | 200; }

picenc::Image Sheet() {
    picenc::Image image(48, 60);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const uint32_t c = CellColour(x / 16, y / 20);
            image.Set(x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        }
    return image;
}

uint32_t Pixel32(const CSurface* s, int x, int y) {
    const uint8_t* p = s->GetBits() + size_t(y) * size_t(s->GetStride()) + size_t(x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

class CmdWndFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        dir.Write("GGD/SHEET.GG1", picenc::EncodeFull(Sheet()));
        picenc::Image back(30, 10);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 30; ++x) back.Set(x, y, 1, 2, 3);
        dir.Write("GGD/BACK.GG1", picenc::EncodeFull(back));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
    }
    void TearDown() override { plat::headless::Reset(); }

    // Each cell of the frame shows the sheet cell it was built from; `inner`: the
    // window has rows and columns between its edges.
    static void ExpectFrame(const CSurface* s, int w, int h, bool inner = true) {
        struct Probe {
            int x, y, c, r;
        };
        const Probe edges[] = {
            {0, 0, 0, 0},         {w - 1, 0, 2, 0}, {0, h - 1, 0, 2},
            {w - 1, h - 1, 2, 2}, {16, 0, 1, 0},    {20, h - 1, 1, 2},
        };
        for (const Probe& p : edges)
            EXPECT_EQ(Pixel32(s, p.x, p.y), CellColour(p.c, p.r)) << p.x << "," << p.y;
        if (!inner) return;
        const Probe probes[] = {
            {0, 0, 0, 0},          {w - 1, 0, 2, 0},   {0, h - 1, 0, 2},       {w - 1, h - 1, 2, 2},
            {16, 0, 1, 0},         {w - 17, 19, 1, 0}, {20, h - 1, 1, 2},      {0, 20, 0, 1},
            {w - 1, h - 21, 2, 1}, {16, 20, 1, 1},     {w - 17, h - 21, 1, 1},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(Pixel32(s, p.x, p.y), CellColour(p.c, p.r)) << p.x << "," << p.y;
    }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    GameAppSettings settings;
};

TEST_F(CmdWndFrameTest, FrameSheetBuildsTheBackgroundFromItsCells) {
    CCmdTextWnd wnd(settings, pack.get());
    wnd.SetSize(100, 90);
    ASSERT_TRUE(wnd.LoadFrame(1, "SHEET"));
    EXPECT_EQ(wnd.GetWidth(), 96);  // whole cells
    EXPECT_EQ(wnd.GetHeight(), 80);
    ASSERT_NE(wnd.GetFramedBackground(), nullptr);
    EXPECT_EQ(wnd.GetFramedBackground()->GetBitsPerPixel(), 32);
    ASSERT_NE(wnd.GetBackBuffer(), nullptr);
    ExpectFrame(wnd.GetBackBuffer(), 96, 80);
    EXPECT_EQ(wnd.GetTextRect().left, 16);
    EXPECT_EQ(wnd.GetTextRect().top, 20);
    EXPECT_EQ(wnd.GetTextRect().right, 80);
    EXPECT_EQ(wnd.GetTextRect().bottom, 60);

    // A new size rebuilds it, no smaller than three cells by two; the text cursor
    // goes to the text rectangle.
    wnd.SetSize(10, 10);
    EXPECT_EQ(wnd.GetWidth(), 48);
    EXPECT_EQ(wnd.GetHeight(), 40);
    ExpectFrame(wnd.GetBackBuffer(), 48, 40, false);
    EXPECT_EQ(wnd.GetTextCursor().x, 16);
    EXPECT_EQ(wnd.GetTextCursor().y, 20);
}

TEST_F(CmdWndFrameTest, BackgroundPictureIsTheWholeWindowAndPaintsOnlyWhileShown) {
    CCmdWnd wnd(pack.get());
    ASSERT_TRUE(wnd.LoadFrame(0, "BACK"));
    EXPECT_EQ(wnd.GetTextRect().right, 30);
    EXPECT_EQ(wnd.GetTextRect().bottom, 10);
    wnd.MoveTo(5, 6);

    plat::Bitmap target;
    ASSERT_TRUE(target.Create32(64, 32));
    plat::DC dc(&target);
    auto at = [&](int x, int y) {
        const uint8_t* p = target.Bits() + size_t(y) * size_t(target.Stride()) + size_t(x) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    wnd.Paint(&dc);
    EXPECT_EQ(at(5, 6), 0u);  // hidden: nothing drawn
    wnd.SetShown(true);
    wnd.Paint(&dc);
    EXPECT_EQ(at(5, 6), 0x030201u);
    EXPECT_EQ(at(34, 15), 0x030201u);
    EXPECT_EQ(at(35, 6), 0u);
    EXPECT_EQ(at(4, 6), 0u);

    // A failed load leaves nothing to draw.
    EXPECT_FALSE(wnd.LoadFrame(1, "NOSUCH"));
    EXPECT_EQ(wnd.GetBackBuffer(), nullptr);
}
