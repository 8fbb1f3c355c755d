// Surface operations written a row at a time, compared byte for byte with plain
// pixel-by-pixel forms: the mask built from black pixels for rectangles reaching out
// of the surface on every side, and colour fills against the solid fill of a context.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/Surface.h"
#include "platform/gfx/DC.h"

using plat::RECT;

namespace {

// Writes straight into the colour bitmap, so the surface's own mask stays as creation left it:
// opaque, even under black pixels. The fill test below relies on that.
void Pattern(CSurface& s) {
    plat::Bitmap& b = s.ColourBitmap();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // Any seven neighbours in a row take all seven values, since 5 and 7 share no factor.
            // At x 3, y 1 the sum is 26, so v is 5 and a 32-bit pixel becomes 0x50A0F.
            const uint32_t v = uint32_t(x * 5 + y * 11) % 7;
            // Every third pixel or so black; 8-bit index 0 and 3 are black entries.
            b.SetPixelValue(x, y, b.Format() == plat::PixelFormat::Bgrx32 ? (v < 2 ? 0u : v * 0x10203u) : v);
        }
}

}  // namespace

TEST(SurfaceRows, MaskOfBlackPixelsMatchesAPixelByPixelReading) {
    plat::RGBQUAD palette[256] = {};
    // The constant 1 keeps an entry from being black even where i * 3 wraps to 0, so only the two
    // entries overwritten next are black.
    for (int i = 0; i < 256; ++i) palette[i] = plat::RGBQUAD{uint8_t(i), uint8_t(i * 3), 1, 0};
    palette[0] = palette[3] = plat::RGBQUAD{0, 0, 0, 0};
    for (bool indexed : {false, true}) {
        CSurface s;
        ASSERT_TRUE(indexed ? s.Create8(21, 6, palette) : s.Create32(21, 6, false));
        Pattern(s);
        for (RECT r : {RECT{0, 0, 21, 6}, RECT{-3, -2, 5, 3}, RECT{17, 4, 30, 9}, RECT{-9, 1, 40, 5},
                       RECT{3, -4, 14, -1}, RECT{25, 0, 28, 2}, RECT{1, 1, 2, 2}}) {
            plat::Bitmap m;
            ASSERT_TRUE(s.MakeMaskBitmap(r.left, r.top, r.right, r.bottom, &m));
            plat::Bitmap expected;
            ASSERT_TRUE(expected.CreateMask(r.Width(), r.Height()));
            for (int y = 0; y < r.Height(); ++y)
                for (int x = 0; x < r.Width(); ++x) {
                    // For the rectangle starting at -3, -2, mask pixel (3, 2) is the surface's
                    // corner (0, 0); pixels before it lie outside and must be set, as black ones
                    // are.
                    const int sx = r.left + x, sy = r.top + y;
                    const bool inside = sx >= 0 && sy >= 0 && sx < 21 && sy < 6;
                    expected.SetPixelValue(x, y, !inside || s.ColourBitmap().GetPixel(sx, sy) == 0);
                }
            // Whole strides are compared, so the padding bits after the last pixel of a row must
            // agree too.
            EXPECT_EQ(std::memcmp(m.Bits(), expected.Bits(), size_t(m.Stride()) * size_t(r.Height())), 0)
                << (indexed ? "8-bit " : "32-bit ") << r.left << "," << r.top << "," << r.right << ","
                << r.bottom;
        }
    }
}

TEST(SurfaceRows, ColourFillsEqualTheSolidFillOfAContext) {
    for (plat::COLORREF colour : {plat::COLORREF(0), plat::Rgb(1, 2, 3), plat::Rgb(255, 255, 255)})
        for (RECT r : {RECT{0, 0, 13, 5}, RECT{-2, 1, 4, 9}, RECT{5, 2, 6, 3}}) {
            CSurface s;
            ASSERT_TRUE(s.Create32(13, 5, false));
            Pattern(s);
            plat::Bitmap expected;
            ASSERT_TRUE(expected.Create32(13, 5));
            // Both start from the same picture, so a byte changed outside the clipped rectangle
            // shows up as a difference.
            std::memcpy(expected.Bits(), s.GetBits(), size_t(s.GetStride()) * 5);
            s.FillRect(r, colour);
            plat::DC(&expected).FillSolidRect(r, colour);
            EXPECT_EQ(std::memcmp(s.GetBits(), expected.Bits(), size_t(s.GetStride()) * 5), 0)
                << std::hex << colour << std::dec << " " << r.left << "," << r.top;
            // Black pattern pixels outside the rectangle must still be opaque: the fill updates
            // the mask only where it writes.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 13; ++x)
                    EXPECT_EQ(s.IsMaskTransparent(x, y), r.Contains(x, y) && colour == 0) << x << "," << y;
        }
}
