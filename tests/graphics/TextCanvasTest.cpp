// Anti-aliased text reads its double-sized canvas four pixels per byte and passes empty
// stretches quickly; here it is compared byte for byte with a plain pixel-by-pixel
// reading of the same canvas, with real glyphs at every position within a byte and
// surface widths that end inside a canvas byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/Surface.h"
#include "platform/TextCodec.h"
#include "platform/gfx/DC.h"

using plat::COLORREF;
using plat::Rgb;

namespace {

// The canvas and its reading, one pixel at a time in the drawing order.
void ReferenceTextAA(CSurface& s, int32_t x, int32_t y, COLORREF colour, COLORREF shadowColour,
                     plat::Font& font, int32_t size, const std::string& text, bool shadow) {
    const int32_t width = s.GetSize().cx, height = s.GetSize().cy;
    plat::Bitmap work;
    ASSERT_TRUE(work.CreateMask(width * 2, height * 2));
    plat::FontSpec spec = font.Spec();
    spec.height *= 2;
    spec.width *= 2;
    auto doubled = plat::CreateFont(spec);
    ASSERT_TRUE(doubled);
    plat::DC dc(&work);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(doubled.get());
    dc.SetTextColor(Rgb(255, 255, 255));
    int32_t cx = x;
    for (int i = 0; i < int(text.size());) {
        const int n = plat::Cp932CharBytes(text.c_str() + i, int(text.size()) - i);
        dc.TextOut(cx * 2, y * 2, text.c_str() + i, n);
        cx += n * size / 2;
        i += n;
    }
    static constexpr uint8_t kAlpha[5] = {0, 128, 170, 212, 255};
    plat::Bitmap& colourBits = s.ColourBitmap();
    for (int32_t py = 0; py + 1 < height; ++py)
        for (int32_t px = 0; px < width; ++px) {
            const int count =
                int(work.GetPixelValue(2 * px, 2 * py) + work.GetPixelValue(2 * px + 1, 2 * py) +
                    work.GetPixelValue(2 * px, 2 * py + 1) + work.GetPixelValue(2 * px + 1, 2 * py + 1));
            if (count == 0) continue;
            colourBits.SetPixelValue(px, py, colourBits.ColorToPixel(colour));
            s.GetAlpha()[py * width + px] = kAlpha[count];
            if (shadow && px + 2 < width && py + 2 < height) {
                colourBits.SetPixelValue(px + 2, py + 2, colourBits.ColorToPixel(shadowColour));
                s.GetAlpha()[(py + 2) * width + px + 2] = 128;
            }
        }
}

}  // namespace

TEST(TextCanvas, AntiAliasedTextMatchesAPixelByPixelReadingOfItsCanvas) {
    plat::FontSpec spec;
    spec.height = 20;
    spec.faceName = plat::Utf8ToCp932("ＭＳ ゴシック");
    auto font = plat::CreateFont(spec);
    ASSERT_TRUE(font) << "no Japanese font found by fontconfig";
    const std::string text = plat::Utf8ToCp932("永あ字Ag");
    const COLORREF colour = Rgb(250, 240, 10), shadowColour = Rgb(20, 30, 40);
    for (int32_t width : {37, 38, 64, 71})
        for (int32_t x : {-3, 0, 1, 2, 3, 5})
            for (bool shadow : {false, true}) {
                CSurface fast, reference;
                ASSERT_TRUE(fast.Create32(width, 24, true));
                ASSERT_TRUE(reference.Create32(width, 24, true));
                ASSERT_TRUE(fast.AllocAlpha(width, 24, true));
                ASSERT_TRUE(reference.AllocAlpha(width, 24, true));
                // Two texts, the second over the first, one row lower so it reaches the bottom row.
                for (int32_t y : {0, 5}) {
                    fast.DrawTextAA(x + y, y, colour, shadowColour, font.get(), 20, text.c_str(), shadow);
                    ReferenceTextAA(reference, x + y, y, colour, shadowColour, *font, 20, text, shadow);
                }
                const size_t bytes = size_t(fast.GetStride()) * 24;
                EXPECT_EQ(std::memcmp(fast.GetBits(), reference.GetBits(), bytes), 0)
                    << "width " << width << " x " << x << " shadow " << shadow;
                EXPECT_EQ(std::memcmp(fast.GetAlpha(), reference.GetAlpha(), size_t(width) * 24), 0)
                    << "width " << width << " x " << x << " shadow " << shadow;
                int inked = 0;
                for (int32_t i = 0; i < width * 24; ++i) inked += fast.GetAlpha()[i] != 0;
                EXPECT_GT(inked, 50) << "the text must really be drawn";
            }
}
