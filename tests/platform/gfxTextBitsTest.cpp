// Text drawn from the glyphs' bit rows against the rule written out a pixel at a
// time: each set glyph bit inside the bitmap (and the clip) takes the colour's value,
// nothing else changes. Noise glyphs of every width up to several 64-bit words, at
// every offset within a byte and across every edge, into each pixel format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/TextCodec.h"
#include "platform/gfx/Font.h"
#include "support/NoiseFont.h"

using namespace plat;

namespace {

constexpr int kW = 75, kH = 21;

void Fill(Bitmap& b, uint32_t seed) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t v = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ seed;
            b.SetPixelValue(x, y, b.Format() == PixelFormat::Bgrx32 ? v & 0xFFFFFF : (v >> 3) & 0xFF);
        }
}

void Make(Bitmap& b, PixelFormat format) {
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    ASSERT_TRUE(format == PixelFormat::Mono1      ? b.CreateMask(kW, kH)
                : format == PixelFormat::Indexed8 ? b.Create8(kW, kH, palette)
                                                  : b.Create32(kW, kH));
    Fill(b, 0x5a5a1234u);
}

// The rule: the text's characters one after another, each glyph bit by bit.
int32_t ReferenceText(Bitmap& dst, int32_t x, int32_t y, const std::string& text, COLORREF colour, Font& font,
                      const ClipRegion* clip) {
    const uint32_t value = dst.ColorToPixel(colour);
    int32_t pen = x;
    for (size_t i = 0; i < text.size();) {
        const int n = Cp932CharBytes(text.c_str() + i, int(text.size() - i));
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(text[i]) << 8) | uint8_t(text[i + 1])) : uint8_t(text[i]);
        const Glyph& g = font.GetGlyph(Cp932CharToUnicode(code));
        for (int32_t gy = 0; gy < g.height; ++gy)
            for (int32_t gx = 0; gx < g.width; ++gx) {
                const int32_t px = pen + g.left + gx, py = y + g.top + gy;
                if (!g.Covers(gx, gy) || px < 0 || py < 0 || px >= dst.Width() || py >= dst.Height())
                    continue;
                if (clip && !clip->Contains(px, py)) continue;
                dst.SetPixelValue(px, py, value);
            }
        pen += g.advance;
        i += size_t(n);
    }
    return pen - x;
}

}  // namespace

TEST(GfxTextBits, TextFromBitRowsMatchesThePixelRuleInEveryFormatAndClip) {
    test::NoiseFont font(FontSpec{});
    const std::string text = Utf8ToCp932("a字 b永Zあ") + "\x81";  // ends on a lone lead byte
    ClipRegion clip;
    clip.AddRect(RECT{3, 2, 40, 15});
    clip.AddRect(RECT{50, 0, 70, 21});
    struct Target {
        PixelFormat format;
        COLORREF colour;
    };
    for (const Target t :
         {Target{PixelFormat::Bgrx32, Rgb(10, 200, 30)}, Target{PixelFormat::Indexed8, Rgb(5, 250, 35)},
          Target{PixelFormat::Mono1, Rgb(255, 255, 255)}, Target{PixelFormat::Mono1, 0}})
        for (int x = -90; x <= kW; x += 7)
            for (int y : {-12, -1, 0, 3, 15})
                for (const ClipRegion* c :
                     {static_cast<const ClipRegion*>(nullptr), static_cast<const ClipRegion*>(&clip)}) {
                    Bitmap fast, expected;
                    Make(fast, t.format);
                    Make(expected, t.format);
                    const int32_t advance =
                        DrawTextToBitmap(fast, x, y, text.c_str(), int(text.size()), t.colour, font, c);
                    EXPECT_EQ(advance, ReferenceText(expected, x, y, text, t.colour, font, c));
                    ASSERT_EQ(std::memcmp(fast.Bits(), expected.Bits(), size_t(fast.Stride()) * kH), 0)
                        << "format " << int(t.format) << " x " << x << " y " << y << " clip "
                        << (c != nullptr);
                }
}

TEST(GfxTextBits, NoiseGlyphsReallyReachTheEdgesTheyAreTestedAt) {
    // The comparison above is only worth its name if the glyphs set bits past 64
    // columns and leave rows empty.
    test::NoiseFont font(FontSpec{});
    bool wide = false, emptyRow = false;
    for (char32_t ch : {U'a', U'字', U'b', U'永', U'Z', U'あ'}) {
        const Glyph& g = font.GetGlyph(ch);
        ASSERT_EQ(g.pitch % 8, 0);
        for (int32_t y = 0; y < g.height; ++y) {
            bool any = false;
            for (int32_t x = 0; x < g.width; ++x) {
                any = any || g.Covers(x, y);
                wide = wide || (x >= 64 && g.Covers(x, y));
            }
            emptyRow = emptyRow || !any;
        }
    }
    EXPECT_TRUE(wide);
    EXPECT_TRUE(emptyRow);
}
