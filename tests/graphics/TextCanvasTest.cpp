// Anti-aliased text reads its double-sized canvas four pixels per byte and passes empty
// stretches quickly; here it is compared byte for byte with a plain pixel-by-pixel
// reading of the same canvas, with real glyphs at every position within a byte and
// surface widths that end inside a canvas byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/Surface.h"
#include "platform/TextCodec.h"
#include "platform/gfx/DC.h"
#include "support/NoiseFont.h"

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

// The rule straight from the glyphs of the doubled font: a canvas of twice the
// surface, each character's glyph at twice its place, four canvas bits per surface
// pixel, the bottom row without text, the shadow two pixels right and down under it.
void RuleTextAA(CSurface& s, int32_t x, int32_t y, COLORREF colour, COLORREF shadowColour, plat::Font& font,
                int32_t size, const std::string& text, bool shadow) {
    const int32_t width = s.GetSize().cx, height = s.GetSize().cy;
    plat::FontSpec spec = font.Spec();
    spec.height *= 2;
    spec.width *= 2;
    auto doubled = plat::CreateFont(spec);
    ASSERT_TRUE(doubled);
    std::vector<uint8_t> canvas(size_t(4 * width * height));
    int32_t cx = x;
    for (size_t i = 0; i < text.size();) {
        const int n = plat::Cp932CharBytes(text.c_str() + i, int(text.size() - i));
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(text[i]) << 8) | uint8_t(text[i + 1])) : uint8_t(text[i]);
        const plat::Glyph& g = doubled->GetGlyph(plat::Cp932CharToUnicode(code));
        for (int32_t gy = 0; gy < g.height; ++gy)
            for (int32_t gx = 0; gx < g.width; ++gx) {
                const int64_t px = int64_t(cx) * 2 + g.left + gx, py = int64_t(y) * 2 + g.top + gy;
                if (g.Covers(gx, gy) && px >= 0 && py >= 0 && px < 2 * width && py < 2 * height)
                    canvas[size_t(py * 2 * width + px)] = 1;
            }
        cx += n * size / 2;
        i += size_t(n);
    }
    static constexpr uint8_t kAlpha[5] = {0, 128, 170, 212, 255};
    auto count = [&](int32_t px, int32_t py) {
        const size_t at = size_t(2 * py) * size_t(2 * width) + size_t(2 * px);
        return canvas[at] + canvas[at + 1] + canvas[at + size_t(2 * width)] +
               canvas[at + size_t(2 * width) + 1];
    };
    plat::Bitmap& bits = s.ColourBitmap();
    for (int32_t py = 0; py < height; ++py)
        for (int32_t px = 0; px < width; ++px) {
            const int own = py + 1 < height ? count(px, py) : 0;
            const int under = shadow && px >= 2 && py >= 2 ? count(px - 2, py - 2) : 0;
            if (own) {
                bits.SetPixelValue(px, py, bits.ColorToPixel(colour));
                s.GetAlpha()[py * width + px] = kAlpha[own];
            } else if (under) {
                bits.SetPixelValue(px, py, bits.ColorToPixel(shadowColour));
                s.GetAlpha()[py * width + px] = 128;
            }
        }
}

}  // namespace

TEST(TextCanvas, AntiAliasedNoiseGlyphsMatchTheRuleAtEveryWidthOffsetAndEdge) {
    // Glyphs from one pixel to several 64-bit words wide, placed at every offset
    // within a canvas byte and reaching past every edge of surfaces whose widths end
    // inside a canvas byte, a 16-column block and a 64-column block.
    test::ScopedNoiseFonts fonts;
    plat::FontSpec spec;
    spec.height = 12;
    auto font = plat::CreateFont(spec);
    ASSERT_TRUE(font);
    const std::string text = plat::Utf8ToCp932("永 a字Zあ");
    constexpr int32_t kH = 19;
    for (int32_t width : {5, 37, 64, 71, 97, 130})
        for (int32_t x = -70; x < width + 3; x += 3)
            for (int32_t y : {-6, 0, 3, 12})
                for (bool shadow : {false, true}) {
                    CSurface fast, rule;
                    ASSERT_TRUE(fast.Create32(width, kH, true));
                    ASSERT_TRUE(rule.Create32(width, kH, true));
                    ASSERT_TRUE(fast.AllocAlpha(width, kH, true));
                    ASSERT_TRUE(rule.AllocAlpha(width, kH, true));
                    for (int32_t i = 0; i < width * kH; ++i) {
                        const uint32_t v = uint32_t(i) * 2654435761u;
                        fast.ColourBitmap().SetPixelValue(i % width, i / width, v & 0xFFFFFF);
                        rule.ColourBitmap().SetPixelValue(i % width, i / width, v & 0xFFFFFF);
                        fast.GetAlpha()[i] = rule.GetAlpha()[i] = uint8_t(v >> 24);
                    }
                    // A second run over the first, shifted, so a run meets what another left.
                    for (int32_t pass = 0; pass < 2; ++pass) {
                        const int32_t at = x + 5 * pass, row = y + 4 * pass;
                        fast.DrawTextAA(at, row, Rgb(250, 240, 10), Rgb(20, 30, 40), font.get(), 12,
                                        text.c_str(), shadow);
                        RuleTextAA(rule, at, row, Rgb(250, 240, 10), Rgb(20, 30, 40), *font, 12, text,
                                   shadow);
                    }
                    ASSERT_EQ(std::memcmp(fast.GetBits(), rule.GetBits(), size_t(fast.GetStride()) * kH), 0)
                        << "width " << width << " x " << x << " y " << y << " shadow " << shadow;
                    ASSERT_EQ(std::memcmp(fast.GetAlpha(), rule.GetAlpha(), size_t(width) * kH), 0)
                        << "width " << width << " x " << x << " y " << y << " shadow " << shadow;
                }
}

TEST(TextCanvas, AVeryLargeRunAndASmallOneAfterItBothMatchTheRule) {
    // The large run needs a canvas of more than the few hundred kilobytes kept between
    // runs; the small one after it works on a fresh one.
    test::ScopedNoiseFonts fonts;
    constexpr int32_t kW = 2500, kH = 360;
    const std::string text = plat::Utf8ToCp932("永字あい星空夜丘");
    struct Run {
        int32_t size, x, y;
    };
    CSurface fast, rule;
    ASSERT_TRUE(fast.Create32(kW, kH, true) && rule.Create32(kW, kH, true));
    ASSERT_TRUE(fast.AllocAlpha(kW, kH, true) && rule.AllocAlpha(kW, kH, true));
    for (const Run r : {Run{300, 10, 20}, Run{12, 40, 5}}) {
        plat::FontSpec spec;
        spec.height = r.size;
        auto font = plat::CreateFont(spec);
        ASSERT_TRUE(font);
        fast.DrawTextAA(r.x, r.y, Rgb(1, 2, 3), Rgb(4, 5, 6), font.get(), r.size, text.c_str(), true);
        RuleTextAA(rule, r.x, r.y, Rgb(1, 2, 3), Rgb(4, 5, 6), *font, r.size, text, true);
        ASSERT_EQ(std::memcmp(fast.GetBits(), rule.GetBits(), size_t(fast.GetStride()) * kH), 0) << r.size;
        ASSERT_EQ(std::memcmp(fast.GetAlpha(), rule.GetAlpha(), size_t(kW) * kH), 0) << r.size;
        int64_t inked = 0;
        for (int32_t i = 0; i < kW * kH; ++i) inked += fast.GetAlpha()[i] != 0;
        EXPECT_GT(inked, r.size == 300 ? 20000 : 0) << "the run must really be drawn";
    }
}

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
