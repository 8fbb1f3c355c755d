/*
 * Checks surfaces pixel by pixel: creation, clipped and overlapping copies, transparent and alpha
 * copies, fills, mask building, stretching and drawing to a device context. A surface holds
 * colours and, beside them, either a one-bit mask, where a set bit means transparent, or no mask
 * and possibly an alpha plane. The tests write small pictures through the colour bitmap, which
 * leaves the mask alone, then run one operation and read colours and mask back separately.
 * Expected values are worked out by hand or by a plain formula in the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/Surface.h"

using plat::POINT;
using plat::RECT;

namespace {

// Reads the stored value rather than a colour reference, so tests compare against 0x00RRGGBB
// constants.
uint32_t Px(const CSurface& s, int x, int y) { return s.ColourBitmap().GetPixelValue(x, y); }
// Changes the colour only. A pixel set to black here stays opaque until an operation rebuilds the
// mask or the test writes the mask bits itself.
void Set(CSurface& s, int x, int y, uint32_t bgrx) { s.ColourBitmap().SetPixelValue(x, y, bgrx); }
bool Clear(const CSurface& s, int x, int y) { return s.IsMaskTransparent(x, y); }

// Distinct, never black, values.
void Number(CSurface& s) {
    // Row and column are both encoded, so a copy that lands one pixel off is noticed: pixel (1, 0)
    // holds 0x010211. The low 0x11 is the same everywhere.
    const CSurfaceSize size = s.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) Set(s, x, y, uint32_t(((y + 1) << 16) | ((x + 1) << 8) | 0x11));
}

// Takes whole strides of colour bytes, fourth bytes included. The mask and the alpha plane are not
// in it, so tests that care about those check them separately.
std::vector<uint8_t> Snapshot(const CSurface& s) {
    const auto* p = s.GetBits();
    return std::vector<uint8_t>(p, p + size_t(s.GetStride()) * size_t(s.GetSize().cy));
}

}  // namespace

TEST(Surface, CreationStartsBlackAndOpaqueAndRefusesBadSizes) {
    CSurface s;
    EXPECT_EQ(s.GetSize().cx, 0);
    ASSERT_TRUE(s.Create32(4, 3, false));
    EXPECT_EQ(s.GetBitsPerPixel(), 32);
    EXPECT_EQ(s.GetSize().cx, 4);
    EXPECT_EQ(s.GetSize().cy, 3);
    EXPECT_EQ(Px(s, 3, 2), 0u);
    EXPECT_FALSE(Clear(s, 3, 2));
    // A second creation replaces the first (the old bitmap is freed).
    ASSERT_TRUE(s.Create32(2, 2, true));
    // The first surface had a mask; asking for a maskless one must drop it, not just ignore it.
    EXPECT_FALSE(s.HasMask());
    EXPECT_TRUE(s.IsMaskless());
    // A refused creation also gives up the bitmap held before: the 2 x 2 surface is gone after the
    // first failure, which the depth of 0 shows.
    for (auto [w, h] : {std::pair{0, 1}, {1, -1}, {16385, 1}}) {
        EXPECT_FALSE(s.Create32(w, h, false));
        EXPECT_EQ(s.GetBitsPerPixel(), 0);
    }
    plat::RGBQUAD palette[256] = {};
    ASSERT_TRUE(s.Create8(3, 3, palette));
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    EXPECT_TRUE(s.HasMask());
    // A zero width is refused and leaves no plane behind.
    EXPECT_FALSE(s.AllocAlpha(0, 5, true));
    EXPECT_EQ(s.GetAlpha(), nullptr);
}

TEST(Surface, CopyClipsNegativeAndOutsideRectangles) {
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(4, 4, false));
    ASSERT_TRUE(dst.Create32(4, 4, false));
    Number(src);
    src.FillRect(RECT{0, 0, 1, 4}, 0);  // column 0 black and transparent
    RECT out;
    // Partly left of and above the source: the point moves by what was cut.
    const RECT from{-1, -2, 2, 2};
    // One column and two rows of the source rectangle lie outside, so the point moves from (1, 1)
    // to (2, 3). The remaining 2 x 2 block would end at row 5, and the destination cuts it to row
    // 4.
    dst.Copy(&out, POINT{1, 1}, &src, &from);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(out.top, 3);
    EXPECT_EQ(out.right, 4);
    EXPECT_EQ(out.bottom, 4);
    EXPECT_EQ(Px(dst, 3, 3), Px(src, 1, 0));
    EXPECT_TRUE(Clear(dst, 2, 3));  // the mask came along
    EXPECT_EQ(Px(dst, 1, 3), 0u);
    // Reversed rectangles are normalised; a destination point left of the surface cuts the source.
    const RECT reversed{3, 3, 1, 1};
    // The rectangle becomes 1, 1 to 3, 3. The point at x -1 costs its first column, so source
    // column 2 lands in column 0, one pixel wide.
    dst.Copy(&out, POINT{-1, 0}, &src, &reversed);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 1);
    EXPECT_EQ(Px(dst, 0, 0), Px(src, 2, 1));
    // Wholly outside: nothing written, empty result.
    const auto before = Snapshot(dst);
    // The first rectangle starts exactly at the right edge, which is exclusive, so nothing of it
    // is inside; the second ends before the origin.
    for (const RECT r : {RECT{4, 0, 8, 4}, RECT{-5, -5, -1, -1}}) {
        dst.Copy(&out, POINT{0, 0}, &src, &r);
        EXPECT_TRUE(out.IsEmpty());
    }
    const RECT all{0, 0, 4, 4};
    dst.Copy(&out, POINT{4, 0}, &src, &all);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(Snapshot(dst), before);
}

TEST(Surface, ClipRectsReportsTheClippedPointAndRectangle) {
    CSurface a, b;
    ASSERT_TRUE(a.Create32(10, 10, false));
    ASSERT_TRUE(b.Create32(6, 6, false));
    POINT p{-2, 3};
    RECT r{1, 1, 9, 9};
    // The two columns left of the destination are cut, moving the source from 1 to 3 and leaving a
    // width of 6 that just fits. From row 3 only three of the eight rows fit in the height of 6.
    ASSERT_TRUE(b.ClipRects(&p, &a, &r));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r.Height(), 3);
}

TEST(Surface, OverlappingCopyInsideOneSurface) {
    CSurface s, expected;
    ASSERT_TRUE(s.Create32(5, 5, false));
    ASSERT_TRUE(expected.Create32(5, 5, false));
    Number(s);
    Number(expected);
    // The expected picture is read from the surface before the copy runs. Source and target share
    // columns 2 and 3 of rows 1 and 2, so copying rows from the top down would read pixels already
    // overwritten.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) Set(expected, 2 + x, 1 + y, Px(s, 1 + x, 0 + y));
    RECT out;
    const RECT from{1, 0, 4, 3};
    s.Copy(&out, POINT{2, 1}, &s, &from);
    EXPECT_EQ(Snapshot(s), Snapshot(expected));
}

TEST(Surface, TransparentCopyIsAndThenOr) {
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(3, 1, false));
    ASSERT_TRUE(dst.Create32(3, 1, false));
    // Pixel 0: opaque colour; pixel 1: black, transparent; pixel 2: a colour whose mask
    // says transparent, which shows as an OR with the destination.
    Set(src, 0, 0, 0x000000F0);
    src.ColourBitmap().SetPixelValue(2, 0, 0x00000F00);
    // The highest bit is the leftmost pixel, so 0x60 sets pixels 1 and 2. It is written by hand
    // because setting a colour does not touch the mask.
    src.MaskBitmap().Row(0)[0] = 0x60;  // pixels 1 and 2 transparent
    for (int x = 0; x < 3; ++x) Set(dst, x, 0, 0x00330033);
    dst.MaskBitmap().Row(0)[0] = 0xA0;  // pixels 0 and 2 transparent
    RECT out;
    const RECT all{0, 0, 3, 1};
    dst.CopyTransparent(&out, POINT{0, 0}, &src, &all);
    // Where the source is opaque the destination is cleared before the OR. Elsewhere it is kept:
    // OR with black changes nothing at pixel 1, and 0x00330033 with 0x00000F00 gives 0x00330F33 at
    // pixel 2.
    EXPECT_EQ(Px(dst, 0, 0), 0x000000F0u);
    EXPECT_EQ(Px(dst, 1, 0), 0x00330033u);
    EXPECT_EQ(Px(dst, 2, 0), 0x00330F33u);
    // Mask AND: transparent only where both were.
    EXPECT_FALSE(Clear(dst, 0, 0));
    EXPECT_FALSE(Clear(dst, 1, 0));
    // 0x60 AND 0xA0 leaves 0x20, which is pixel 2 alone.
    EXPECT_TRUE(Clear(dst, 2, 0));
}

TEST(Surface, AlphaBlendArithmetic) {
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(3, 1, true));
    ASSERT_TRUE(src.AllocAlpha(3, 1, true));
    ASSERT_TRUE(dst.Create32(3, 1, false));
    for (int x = 0; x < 3; ++x) Set(src, x, 0, 0x00FFFFFF);
    Set(dst, 0, 0, 0);
    Set(dst, 1, 0, 0x00204080);
    Set(dst, 2, 0, 0x00204080);
    src.GetAlpha()[0] = 255;
    src.GetAlpha()[1] = 0;
    src.GetAlpha()[2] = 128;
    RECT out;
    const RECT all{0, 0, 3, 1};
    dst.CopyTransparent(&out, POINT{0, 0}, &src, &all);  // maskless with alpha: a blend
    // The weights add up to 256 while alpha stops at 255, so full alpha falls just short of the
    // source: 255 * 255 >> 8 is 254. At alpha 128 the third pixel becomes 0x008F9FBF.
    EXPECT_EQ(Px(dst, 0, 0), 0x00FEFEFEu);               // 255 over 0 gives 254
    EXPECT_EQ(Px(dst, 1, 0), 0x00204080u);               // alpha 0 leaves the pixel
    // (255·128 + d·128) >> 8 per channel.
    EXPECT_EQ(Px(dst, 2, 0),
              uint32_t(((255 + 0x20) / 2) << 16 | ((255 + 0x40) / 2) << 8 | ((255 + 0x80) / 2)));
    EXPECT_FALSE(Clear(dst, 0, 0));  // the mask is not touched
}

TEST(Surface, CopyWithAlphaCarriesTheAlphaBetweenMasklessSurfaces) {
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(2, 2, true));
    ASSERT_TRUE(src.AllocAlpha(2, 2, true));
    ASSERT_TRUE(dst.Create32(3, 3, true));
    ASSERT_TRUE(dst.AllocAlpha(3, 3, true));
    src.GetAlpha()[3] = 77;
    const RECT all{0, 0, 2, 2};
    dst.CopyWithAlpha(POINT{1, 1}, &src, &all);
    // Entry 3 of the 2 x 2 plane is pixel (1, 1). Copied to the point (1, 1) it lands at (2, 2),
    // which is entry 8 in rows of three.
    EXPECT_EQ(dst.GetAlpha()[2 * 3 + 2], 77);
    // A missing plane on either side skips the alpha copy; the colour still comes.
    CSurface bare;
    ASSERT_TRUE(bare.Create32(3, 3, true));
    Set(src, 0, 0, 0x00010203);
    // The copy does not create a plane on a destination that has none.
    bare.CopyWithAlpha(POINT{0, 0}, &src, &all);
    EXPECT_EQ(Px(bare, 0, 0), 0x00010203u);
    EXPECT_EQ(bare.GetAlpha(), nullptr);
}

TEST(Surface, FillsFollowTheBlackRule) {
    CSurface masked, alpha;
    ASSERT_TRUE(masked.Create32(3, 3, false));
    masked.Fill(0, 0, 0);
    EXPECT_TRUE(Clear(masked, 0, 0));
    EXPECT_TRUE(Clear(masked, 2, 2));
    masked.Fill(1, 2, 3);
    EXPECT_EQ(Px(masked, 1, 1), 0x00010203u);
    EXPECT_FALSE(Clear(masked, 1, 1));
    // Clipping leaves columns 0 and 1 of row 0. The right and bottom edges are exclusive, so
    // pixels (2, 0) and (0, 1) keep their colour and stay opaque.
    masked.FillRectRGB(RECT{-1, -1, 2, 1}, 0, 0, 0);
    EXPECT_TRUE(Clear(masked, 1, 0));
    EXPECT_FALSE(Clear(masked, 2, 0));
    EXPECT_FALSE(Clear(masked, 0, 1));
    EXPECT_EQ(Px(masked, 0, 0), 0u);

    ASSERT_TRUE(alpha.Create32(2, 2, true));
    ASSERT_TRUE(alpha.AllocAlpha(2, 2, true));
    // Without a mask the black rule goes to the alpha plane: a whole fill sets it to 255 for a
    // colour and to 0 for black.
    alpha.Fill(9, 9, 9);
    EXPECT_EQ(alpha.GetAlpha()[3], 255);
    alpha.Fill(0, 0, 0);
    EXPECT_EQ(alpha.GetAlpha()[0], 0);
    alpha.FillRect(RECT{0, 0, 2, 2}, plat::Rgb(5, 5, 5));
    EXPECT_EQ(alpha.GetAlpha()[0], 0);  // a rectangle fill leaves the alpha plane alone

    CSurface eight;
    plat::RGBQUAD palette[256] = {};
    ASSERT_TRUE(eight.Create8(2, 2, palette));
    eight.Fill(1, 2, 3);  // 32 bpp only
    EXPECT_EQ(eight.ColourBitmap().GetPixelValue(0, 0), 0u);
}

TEST(Surface, FillRectRemaskTwiceRestoresThePixels) {
    CSurface s;
    ASSERT_TRUE(s.Create32(4, 2, false));
    Number(s);
    Set(s, 1, 0, 0x00123456);         // becomes black after the XOR below
    s.FillRect(RECT{3, 1, 4, 2}, 0);  // black, transparent
    const auto before = Snapshot(s);
    const RECT r{0, 0, 8, 2};  // reaches outside: clipped
    // The colour is XORed into each pixel and the mask is rebuilt from the result. Pixel (0, 0)
    // turns from 0x010111 into 0x133547, and a second pass with the same colour undoes it.
    s.FillRectRemask(r, 0x12, 0x34, 0x56);
    EXPECT_EQ(Px(s, 1, 0), 0u);
    EXPECT_TRUE(Clear(s, 1, 0));
    EXPECT_FALSE(Clear(s, 3, 1));  // black ^ colour is not black
    EXPECT_EQ(Px(s, 0, 0), (uint32_t(0x010111) ^ 0x00123456u));
    s.FillRectRemask(r, 0x12, 0x34, 0x56);
    EXPECT_EQ(Snapshot(s), before);
    // The snapshot holds colours only, so the return of the mask is checked here.
    EXPECT_FALSE(Clear(s, 1, 0));
    EXPECT_TRUE(Clear(s, 3, 1));
}

TEST(Surface, MaskBitmapMarksBlackPixels) {
    CSurface s;
    ASSERT_TRUE(s.Create32(40, 2, false));
    Number(s);
    Set(s, 0, 0, 0);
    Set(s, 33, 1, 0);
    plat::Bitmap m;
    ASSERT_TRUE(s.MakeMaskBitmap(0, 0, 40, 2, &m));
    // Forty pixels need five bytes, and rows are padded to a multiple of four. Pixel 33 is the
    // second bit of byte 4, hence 0x40 in row 1.
    EXPECT_EQ(m.Stride(), 8);
    EXPECT_EQ(m.Row(0)[0], 0x80);
    EXPECT_EQ(m.Row(1)[4], 0x40);
    EXPECT_EQ(m.Row(1)[0], 0x00);
    // Beyond the surface counts as black, and nothing outside is read.
    ASSERT_TRUE(s.MakeMaskBitmap(38, 1, 42, 3, &m));
    // Row 0 reads surface row 1 at columns 38 to 41. The first two are inside and coloured, the
    // last two outside, giving bits 0011; the low half of the byte is past the four pixels and is
    // ignored.
    EXPECT_EQ(m.Row(0)[0] & 0xF0, 0x30);
    CSurface maskless;
    ASSERT_TRUE(maskless.Create32(2, 2, true));
    EXPECT_FALSE(maskless.MakeMaskBitmap(0, 0, 2, 2, &m));
}

TEST(Surface, StretchRebuildsTheMaskAndMirrors) {
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(2, 1, false));
    ASSERT_TRUE(dst.Create32(4, 2, false));
    Set(src, 0, 0, 0x00FF0000);  // pixel 1 stays black
    dst.StretchFrom(&src, 0, 0, 2, 1, 0, 0, 4, 2);
    EXPECT_EQ(Px(dst, 1, 1), 0x00FF0000u);
    EXPECT_EQ(Px(dst, 2, 0), 0u);
    EXPECT_FALSE(Clear(dst, 0, 0));
    EXPECT_TRUE(Clear(dst, 3, 1));
    // Reversed source corners mirror; a destination reaching outside is cut.
    dst.StretchFrom(&src, 2, 0, 0, 1, 0, 0, 8, 4);
    EXPECT_EQ(Px(dst, 0, 0), 0u);
    EXPECT_EQ(Px(dst, 1, 1), 0u);
    EXPECT_TRUE(Clear(dst, 1, 1));
    EXPECT_NE(Px(dst, 3, 0), 0u);  // blends towards the red half
}

TEST(Surface, BlitsToADeviceContext) {
    CSurface s;
    ASSERT_TRUE(s.Create32(2, 1, false));
    Set(s, 0, 0, 0x00000011);  // pixel 1 black and transparent after the remask below
    s.FillRectRemask(RECT{0, 0, 0, 0}, 0, 0, 0);
    // Marks pixel 1 transparent and pixel 0 opaque, whatever the mask held before.
    s.MaskBitmap().Row(0)[0] = 0x40;
    plat::Bitmap window;
    ASSERT_TRUE(window.Create32(3, 1));
    for (int x = 0; x < 3; ++x) window.SetPixelValue(x, 0, 0x00220000);
    plat::DC dc(&window);
    const RECT r{2, 1, 0, 0};  // normalised
    // The rectangle becomes 0, 0 to 2, 1 and is drawn from window column 1. Transparent source
    // pixel 1 therefore leaves window column 2 as it was, while the plain blit below writes its
    // black there.
    s.MaskedBltToDC(&dc, &r, POINT{1, 0});
    EXPECT_EQ(window.GetPixelValue(1, 0), 0x00000011u);
    EXPECT_EQ(window.GetPixelValue(2, 0), 0x00220000u);
    s.BltToDC(&dc, &r, POINT{1, 0});
    EXPECT_EQ(window.GetPixelValue(2, 0), 0u);
}

TEST(Surface, CharAdvanceIsBytesTimesSizeOverTwo) {
    // An odd product is truncated: 15 / 2 gives 7. For the negative size division rounds towards
    // zero to -7, where a right shift would give -8.
    EXPECT_EQ(CharAdvance(nullptr, "A", 1, 15), 7);
    EXPECT_EQ(CharAdvance(nullptr, "\x82\xa0", 2, 15), 15);
    EXPECT_EQ(CharAdvance(nullptr, "A", 1, -15), -7);  // signed division
}

TEST(Surface, AlphaBlendMatchesThePerChannelFormulaForEveryAlpha) {
    // Every alpha over scrambled colours: each channel is (s a + d (256 - a)) >> 8 and
    // the destination's fourth byte stays.
    constexpr int kWidth = 256;
    CSurface src, dst;
    ASSERT_TRUE(src.Create32(kWidth, 1, true));
    ASSERT_TRUE(src.AllocAlpha(kWidth, 1, true));
    ASSERT_TRUE(dst.Create32(kWidth, 1, false));
    std::vector<uint32_t> before(kWidth), from(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        // The multiplications wrap on purpose and scatter bits over all four bytes, so the fourth
        // bytes are not simply 0 and keeping the destination's is really tested. The byte copies
        // below store them unaltered.
        from[size_t(x)] = uint32_t(x) * 2654435761u;
        before[size_t(x)] = uint32_t(x + 17) * 40503u * 2246822519u;
        std::memcpy(src.ColourBitmap().Row(0) + x * 4, &from[size_t(x)], 4);
        std::memcpy(dst.ColourBitmap().Row(0) + x * 4, &before[size_t(x)], 4);
        src.GetAlpha()[x] = uint8_t(x);
    }
    const RECT all{0, 0, kWidth, 1};
    dst.CopyTransparent(nullptr, POINT{0, 0}, &src, &all);
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t a = uint32_t(x), s = from[size_t(x)], d = before[size_t(x)];
        uint32_t expected = d & 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            // The weighted sum is at most 255 * 256, so each result fits its byte and cannot spill
            // into the next channel.
            const uint32_t c = a == 0 ? (d >> shift) & 0xFF
                                      : (((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (256 - a)) >> 8;
            expected |= c << shift;
        }
        uint32_t got;
        std::memcpy(&got, dst.ColourBitmap().Row(0) + x * 4, 4);
        EXPECT_EQ(got, expected) << "alpha " << x;
    }
}

TEST(Surface, CreateBlackLeavesWhatABlackFillLeaves) {
    struct Case {
        int32_t w, h;
        bool maskless;
    };
    // Widths of 1 and 33 end a mask row one bit into a byte, so the padding bits matter in the
    // comparison.
    for (Case c : {Case{1, 1, false}, Case{33, 5, false}, Case{33, 5, true}, Case{640, 480, false},
                   Case{784, 480, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.maskless ? " maskless" : " masked"));
        CSurface filled, black;
        ASSERT_TRUE(filled.Create32(c.w, c.h, c.maskless));
        filled.Fill(0, 0, 0);
        // Made over a surface that held a picture: none of it may show through.
        ASSERT_TRUE(black.Create32(c.w, c.h, false));
        Number(black);
        // Blacking the upper part makes the old mask mixed, transparent above and opaque below,
        // except in the one-row case, which is blacked whole. Leftovers of colour or mask would
        // then differ from the filled surface.
        black.FillRectRGB(RECT{0, 0, c.w, c.h / 2 + 1}, 0, 0, 0);
        ASSERT_TRUE(black.CreateBlack32(c.w, c.h, c.maskless));
        EXPECT_EQ(Snapshot(black), Snapshot(filled));
        EXPECT_EQ(black.IsMaskless(), c.maskless);
        // Asserted, not just expected, because the mask's bits are read next.
        ASSERT_EQ(black.MaskBitmap().IsCreated(), !c.maskless);
        if (!c.maskless) {
            const auto& a = black.MaskBitmap();
            const auto& b = filled.MaskBitmap();
            EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), size_t(a.Stride()) * size_t(c.h)), 0);
            EXPECT_TRUE(Clear(black, c.w - 1, c.h - 1));
        }
    }
    CSurface bad;
    EXPECT_FALSE(bad.CreateBlack32(0, 4, false));
    EXPECT_FALSE(bad.CreateBlack32(16385, 1, true));
}
