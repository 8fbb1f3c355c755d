/*
 * Checks fonts made by CreateFont on three points: the size of their cells and glyphs, the effect
 * of weight and slant on drawn text, and the bit layout of glyph rows. Text starts as UTF-8
 * literals and is turned into CP932 bytes for measuring and drawing, while glyphs are looked up by
 * the Unicode value of each CP932 character. The font factory is shared state, so the test that
 * replaces it has to put the default back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/TextCodec.h"
#include "platform/gfx/Font.h"

using namespace plat;

namespace {

FontSpec GothicSpec(int32_t height) {
    FontSpec spec;
    spec.height = height;
    spec.faceName = Utf8ToCp932("ＭＳ ゴシック");
    return spec;
}

int InkedPixels(Font& font, const char* text, Bitmap& scratch) {
    // A newly created bitmap is black, so each nonzero pixel counted below is ink, and one scratch
    // bitmap can serve several calls. The drawing stays in it for the caller to compare.
    scratch.Create32(64, 40);
    DrawTextToBitmap(scratch, 0, 0, text, -1, Rgb(255, 255, 255), font);
    int n = 0;
    for (int y = 0; y < scratch.Height(); ++y)
        for (int x = 0; x < scratch.Width(); ++x) n += scratch.GetPixelValue(x, y) != 0;
    return n;
}

}  // namespace

TEST(GfxFont, RealFaceIsSizedByCellAndStaysInsideIt) {
    auto font = CreateFont(GothicSpec(16));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->CellHeight(), 16);
    EXPECT_EQ(GetTextExtent(*font, "AB", -1).cx, 16);  // monospace: half-width advance 8
    const std::string kanji = Utf8ToCp932("漢");
    // The lead byte goes high: 0x8A, 0xBF gives 0x8ABF. Without the uint8_t casts a signed char
    // would extend its sign into the upper bits.
    const Glyph& g =
        font->GetGlyph(Cp932CharToUnicode(uint16_t((uint8_t(kanji[0]) << 8) | uint8_t(kanji[1]))));
    EXPECT_GT(g.width, 8);
    EXPECT_GE(g.top, 0);
    EXPECT_LE(g.top + g.height, 16);
    // A negative height is the em: the cell comes out taller.
    auto em = CreateFont(GothicSpec(-16));
    ASSERT_TRUE(em);
    EXPECT_GT(em->CellHeight(), 16);
}

TEST(GfxFont, SyntheticBoldAndItalicChangeTheGlyphs) {
    const std::string text = Utf8ToCp932("あA");
    Bitmap scratch;
    auto regular = CreateFont(GothicSpec(24));
    FontSpec boldSpec = GothicSpec(24);
    boldSpec.weight = FW_HEAVY;
    FontSpec italicSpec = GothicSpec(24);
    italicSpec.italic = true;
    auto bold = CreateFont(boldSpec), italic = CreateFont(italicSpec);
    ASSERT_TRUE(regular && bold && italic);
    const int plain = InkedPixels(*regular, text.c_str(), scratch);
    EXPECT_GT(plain, 0);
    // Bold must ink over a tenth more pixels: 200 plain ones require at least 221.
    EXPECT_GT(InkedPixels(*bold, text.c_str(), scratch), plain * 11 / 10);
    Bitmap a, b;
    InkedPixels(*regular, text.c_str(), a);
    InkedPixels(*italic, text.c_str(), b);
    EXPECT_NE(std::memcmp(a.Bits(), b.Bits(), size_t(a.Stride()) * size_t(a.Height())), 0);
}

TEST(GfxFont, FactoryCanBeReplaced) {
    int made = 0;
    SetFontFactory([&made](const FontSpec&) -> std::unique_ptr<Font> {
        ++made;
        return nullptr;
    });
    // EXPECT, not ASSERT, so a failure still reaches the reset below; the factory holds a
    // reference to the local counter.
    EXPECT_EQ(CreateFont(GothicSpec(16)), nullptr);
    SetFontFactory({});
    EXPECT_NE(CreateFont(GothicSpec(16)), nullptr);
    EXPECT_EQ(made, 1);
}

TEST(GfxFont, RealGlyphRowsArePaddedWordsWithNothingPastTheWidth) {
    // Text ORs glyph rows into its canvas 64 bits at a time: the padding must be empty.
    auto font = CreateFont(GothicSpec(37));
    ASSERT_TRUE(font) << "no Japanese font found by fontconfig";
    const std::string text = Utf8ToCp932("永あ字AgW");
    int checked = 0;
    for (size_t i = 0; i < text.size();) {
        const int n = Cp932CharBytes(text.c_str() + i, int(text.size() - i));
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(text[i]) << 8) | uint8_t(text[i + 1])) : uint8_t(text[i]);
        const Glyph& g = font->GetGlyph(Cp932CharToUnicode(code));
        i += size_t(n);
        ASSERT_GT(g.width, 0);
        ASSERT_EQ(g.pitch % 8, 0);
        ASSERT_GE(g.pitch * 8, g.width);
        ASSERT_EQ(g.bits.size(), size_t(g.pitch) * size_t(g.height));
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = g.width; x < g.pitch * 8; ++x) {
                // The leftmost pixel is the top bit: x = 37 reads byte 4, shifted right by 2.
                const bool set = (g.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
                ASSERT_FALSE(set) << "bit " << x << " of row " << y << " past width " << g.width;
            }
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}
