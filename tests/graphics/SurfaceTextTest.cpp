/*
 * Draws short strings onto small surfaces and checks the resulting pixels, mask bits, alpha bytes
 * and returned advances. The SurfaceText tests run on fake fonts whose glyphs are plain boxes, so
 * every expected edge follows by hand from the pen position and the glyph size. The
 * SurfaceRealFont tests use an installed Japanese font, whose shapes can't be predicted, so they
 * compare two sources instead: the mask with the colour, or the surface with a model built from
 * the glyphs. Mask checks need a surface created with false, and anti-aliased drawing needs
 * AllocAlpha first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Surface.h"
#include "platform/TextCodec.h"
#include "support/FakeFont.h"

using plat::COLORREF;
using plat::Rgb;

namespace {

// FakeFont at size 8: a half-width glyph is a 3 × 7 box, a full-width one 7 × 7.
constexpr int kSize = 8;
// Written as CP932 bytes, lead 0x82 and trail 0xA0, because the drawing calls take CP932 text
// while this source is UTF-8.
const char kFullWidthA[] = "\x82\xa0";  // あ

// Reads the stored pixel, laid out as 0x00RRGGBB. A COLORREF keeps red in its low byte, so
// Rgb(255, 0, 0) must be compared with 0x00FF0000.
uint32_t Px(const CSurface& s, int x, int y) { return s.ColourBitmap().GetPixelValue(x, y); }

class SurfaceText : public ::testing::Test {
protected:
    void SetUp() override {
        plat::FontSpec spec;
        spec.height = kSize;
        font = plat::CreateFont(spec);
        ASSERT_TRUE(font);
    }
    // Declared before the font and built before SetUp runs, so CreateFont already finds the fakes,
    // and they outlive the font because members are destroyed in reverse order.
    test::ScopedFakeFonts fakes;
    std::unique_ptr<plat::Font> font;
};

}  // namespace

TEST_F(SurfaceText, PlainTextWalksCharactersByCharAdvance) {
    CSurface s;
    ASSERT_TRUE(s.Create32(32, 12, false));
    s.Fill(0, 0, 0);  // transparent
    const std::string text = std::string("A") + kFullWidthA + "B";
    // The result is the total advance, 16, not the end position 17. A half-width character moves
    // the pen by 4 and a full-width one by 8, each one pixel more than its box, which leaves a
    // blank column between glyphs.
    EXPECT_EQ(s.DrawText(1, 2, Rgb(255, 0, 0), font.get(), kSize, text.c_str(), false), 4 + 8 + 4);
    const uint32_t red = 0x00FF0000;
    struct Probe {
        int x, y;
        bool inked;
    };
    // Each glyph is probed at its first and last inked pixel and just past its right edge. "A" at
    // (1, 2) is 3 × 7, so it inks x 1 to 3 and y 2 to 8, and both (4, 2) and (1, 9) stay empty.
    for (Probe p : {Probe{1, 2, true},
                    {3, 8, true},
                    {4, 2, false},
                    {1, 9, false},  // "A" at 1
                    Probe{5, 2, true},
                    {11, 8, true},
                    {12, 2, false},  // あ at 5
                    Probe{13, 2, true},
                    {15, 2, true},
                    {16, 2, false}}) {  // "B" at 13
        EXPECT_EQ(Px(s, p.x, p.y), p.inked ? red : 0u) << p.x << "," << p.y;
        EXPECT_EQ(s.IsMaskTransparent(p.x, p.y), !p.inked) << p.x << "," << p.y;
    }
}

// Black is the transparent colour, so drawing in it cuts holes into an opaque surface. The box of
// "A" ends at x = 2, so (3, 0) keeps the opaque state it got from the fill.
TEST_F(SurfaceText, BlackTextMakesItsPixelsTransparent) {
    CSurface s;
    ASSERT_TRUE(s.Create32(8, 8, false));
    s.Fill(9, 9, 9);
    s.DrawTextRGB(0, 0, 0, 0, 0, font.get(), kSize, "A", false);
    EXPECT_TRUE(s.IsMaskTransparent(0, 0));
    EXPECT_FALSE(s.IsMaskTransparent(3, 0));
}

TEST_F(SurfaceText, SpacingIsAddedAfterEachCharacter) {
    CSurface s;
    ASSERT_TRUE(s.Create32(32, 8, true));
    // The spacing also follows the last character, so two characters give 14 and not 11.
    EXPECT_EQ(s.DrawTextSpacedRGB(0, 0, 0, 255, 0, font.get(), kSize, "AB", false, 3), 2 * (4 + 3));
    EXPECT_EQ(Px(s, 7, 0), 0x0000FF00u);  // "B" starts at 4 + 3
    EXPECT_EQ(Px(s, 6, 0), 0u);
}

TEST_F(SurfaceText, ShadowLiesBehindTheText) {
    CSurface s;
    ASSERT_TRUE(s.Create32(16, 12, false));
    s.Fill(0, 0, 0);
    const COLORREF white = Rgb(255, 255, 255), grey = Rgb(64, 64, 64);
    EXPECT_EQ(s.DrawTextShadow(0, 0, white, grey, font.get(), kSize, "A", true), 4);
    EXPECT_EQ(Px(s, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Px(s, 2, 1), 0x00FFFFFFu);  // text over its shadow
    EXPECT_EQ(Px(s, 4, 1), 0x00404040u);  // shadow only, two right and one down
    EXPECT_EQ(Px(s, 4, 0), 0u);
    // The text inks x 0 to 2 and y 0 to 6, its shadow x 2 to 4 and y 1 to 7. Thus (4, 7) is the
    // far corner of the shadow, and (5, 1) lies just beyond it.
    EXPECT_FALSE(s.IsMaskTransparent(4, 7));  // both drawings go into the mask
    EXPECT_TRUE(s.IsMaskTransparent(5, 1));
    // Without the shadow flag only the text is drawn.
    s.Fill(0, 0, 0);
    s.DrawTextShadow(0, 0, white, grey, font.get(), kSize, "A", false);
    EXPECT_EQ(Px(s, 4, 1), 0u);
}

TEST_F(SurfaceText, SupersampledTextAveragesTheDoubledGlyph) {
    CSurface s;
    ASSERT_TRUE(s.Create32(16, 12, false));
    s.Fill(0, 0, 0);
    EXPECT_EQ(s.DrawText(1, 1, Rgb(255, 255, 255), font.get(), kSize, "A", true), 4);
    // The doubled glyph is 7 × 15: its last column and row cover half a pixel.
    EXPECT_EQ(Px(s, 1, 1), 0x00FFFFFFu);
    // Two of the four samples are inked: 255 * 2 / 4 = 127, or 0x7F. The corner below has one of
    // four, 63 or 0x3F.
    EXPECT_EQ(Px(s, 4, 1), 0x007F7F7Fu);
    EXPECT_EQ(Px(s, 1, 8), 0x007F7F7Fu);
    EXPECT_EQ(Px(s, 4, 8), 0x003F3F3Fu);
    EXPECT_EQ(Px(s, 5, 1), 0u);
    // The mask takes the nearer of opaque and transparent.
    EXPECT_FALSE(s.IsMaskTransparent(4, 1));
    // A quarter-covered pixel has colour but is still transparent in the mask, whereas half
    // coverage counts as opaque. Colour and mask therefore need not agree here as they do for
    // plain text.
    EXPECT_TRUE(s.IsMaskTransparent(4, 8));
}

TEST_F(SurfaceText, TextOutSupersampledNeedsAFont) {
    plat::Bitmap b;
    ASSERT_TRUE(b.Create32(8, 8));
    plat::DC dc(&b);
    // -1 reports the missing font; success is 0, not an advance as with the DrawText calls.
    EXPECT_EQ(TextOutSupersampled(&dc, 0, 0, "A", 1), -1);
    dc.SelectFont(font.get());
    EXPECT_EQ(TextOutSupersampled(&dc, 0, 0, "A", 1), 0);
}

TEST_F(SurfaceText, AntiAliasedTextWritesCoverageIntoAlpha) {
    CSurface s;
    ASSERT_TRUE(s.Create32(16, 12, true));
    // Without an alpha plane nothing happens.
    EXPECT_EQ(s.DrawTextAA(1, 1, Rgb(255, 255, 255), 0, font.get(), kSize, "A", false), 0);
    EXPECT_EQ(Px(s, 1, 1), 0u);
    ASSERT_TRUE(s.AllocAlpha(16, 12, true));
    const COLORREF white = Rgb(255, 255, 255), grey = Rgb(64, 64, 64);
    EXPECT_EQ(s.DrawTextAA(1, 1, white, grey, font.get(), kSize, "A", true), 4);
    // Alpha rows are packed at the surface width, 16 bytes here, with no padding.
    auto alpha = [&s](int x, int y) { return s.GetAlpha()[y * 16 + x]; };
    // Work box at (2, 2), 7 × 15: full, half and quarter coverage at its edges.
    EXPECT_EQ(alpha(1, 1), 255);
    EXPECT_EQ(alpha(4, 1), 170);
    EXPECT_EQ(alpha(1, 8), 170);
    EXPECT_EQ(alpha(4, 8), 128);
    // Coverage goes only into alpha; the colour is written at full strength even where a quarter
    // of the pixel is covered.
    EXPECT_EQ(Px(s, 4, 8), 0x00FFFFFFu);
    EXPECT_EQ(Px(s, 3, 3), 0x00FFFFFFu);  // text drawn after the shadow that fell there
    EXPECT_EQ(Px(s, 6, 10), 0x00404040u);
    // This is the shadow of (4, 8), two right and two down. A shadow's alpha is 128 whatever the
    // coverage of the text pixel that casts it.
    EXPECT_EQ(alpha(6, 10), 128);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_FALSE(s.HasMask());
}

TEST_F(SurfaceText, AntiAliasedTextLeavesTheBottomRowAndDropsShadowsOutside) {
    CSurface s;
    ASSERT_TRUE(s.Create32(6, 8, true));
    ASSERT_TRUE(s.AllocAlpha(6, 8, true));
    // The text would cover y 2 to 9 on a surface 8 high. Row 6 is the last to receive text, since
    // row 7 is left out even though it lies inside the surface.
    s.DrawTextAA(2, 2, Rgb(255, 255, 255), Rgb(1, 1, 1), font.get(), kSize, "A", false);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Px(s, x, 7), 0u) << x;
        EXPECT_EQ(s.GetAlpha()[7 * 6 + x], 0) << x;
    }
    EXPECT_EQ(s.GetAlpha()[6 * 6 + 2], 255);
    // Shadows of the text at the right edge would fall outside: they are dropped, and
    // the shadows that fit may reach the bottom row.
    s.DrawTextAA(2, 2, Rgb(255, 255, 255), Rgb(1, 1, 1), font.get(), kSize, "A", true);
    EXPECT_EQ(Px(s, 5, 3), 0x00FFFFFFu);
    // Cast by the text pixel at (2, 5). Row 7 was still empty after the first call, so this value
    // can only come from the shadow.
    EXPECT_EQ(Px(s, 4, 7), 0x00010101u);
}

TEST(SurfaceRealFont, JapaneseTextRendersAndItsMaskMatchesItsColour) {
    plat::FontSpec spec;
    spec.height = 16;
    spec.weight = plat::FW_HEAVY;
    spec.faceName = plat::Utf8ToCp932("ＭＳ ゴシック");
    auto font = plat::CreateFont(spec);
    ASSERT_TRUE(font) << "no Japanese font found by fontconfig";
    CSurface s;
    ASSERT_TRUE(s.Create32(64, 20, false));
    s.Fill(0, 0, 0);
    const std::string text = plat::Utf8ToCp932("日本語");
    EXPECT_EQ(s.DrawText(0, 0, Rgb(255, 255, 255), font.get(), 16, text.c_str(), false), 48);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool coloured = Px(s, x, y) != 0;
            inked += coloured;
            ASSERT_EQ(s.IsMaskTransparent(x, y), !coloured) << x << "," << y;
        }
    // Blank glyphs would pass the comparison above, as empty pixels match a transparent mask; this
    // makes sure something was drawn.
    EXPECT_GT(inked, 60);
}

// Anti-aliased text against the rule written out pixel by pixel: every character's
// glyph at twice its size on a canvas of twice the surface, four canvas bits per
// surface pixel, the shadow two pixels down and right. Runs placed across every edge.
TEST(SurfaceRealFont, AntiAliasedTextMatchesTheCoverageRuleAcrossTheEdges) {
    plat::FontSpec spec;
    spec.height = 16;
    spec.faceName = plat::Utf8ToCp932("ＭＳ ゴシック");
    auto font = plat::CreateFont(spec);
    ASSERT_TRUE(font) << "no Japanese font found by fontconfig";
    plat::FontSpec doubledSpec = spec;
    doubledSpec.height *= 2;
    auto doubled = plat::CreateFont(doubledSpec);
    ASSERT_TRUE(doubled);
    constexpr int kW = 61, kH = 23, kSz = 16;
    const std::string text = plat::Utf8ToCp932("夜空gに星、A!");
    struct Case {
        int x, y;
        bool shadow;
    };
    // The run is 104 pixels wide on a surface of 61, so it passes the right edge even from x = 0.
    // From x = -30 it crosses both sides.
    for (const Case c : {Case{0, 0, false}, Case{3, 2, true}, Case{-9, -5, true}, Case{40, 12, true},
                         Case{-30, 15, false}, Case{55, -10, true}}) {
        CSurface s;
        ASSERT_TRUE(s.Create32(kW, kH, true));
        ASSERT_TRUE(s.AllocAlpha(kW, kH, true));
        std::vector<uint32_t> colour(kW * kH);
        std::vector<uint8_t> alpha(kW * kH);
        for (int i = 0; i < kW * kH; ++i) {
            // Varied starting values make a stray write show up, and pixels without text or shadow
            // must keep them. The top byte is cleared because Px is compared for exact equality.
            colour[size_t(i)] = uint32_t(i) * 2654435761u & 0x00FFFFFF;
            alpha[size_t(i)] = uint8_t(i * 7);
            s.ColourBitmap().SetPixelValue(i % kW, i / kW, colour[size_t(i)]);
            s.GetAlpha()[i] = alpha[size_t(i)];
        }
        // The canvas, from the glyphs themselves.
        std::vector<uint8_t> canvas(size_t(4 * kW * kH));
        int pen = c.x;
        for (size_t i = 0; i < text.size();) {
            const int n = plat::Cp932CharBytes(text.c_str() + i, int(text.size() - i));
            const uint16_t code =
                n == 2 ? uint16_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])) : uint8_t(text[i]);
            // The casts to uint8_t above stop a signed char from spreading its sign bit into the
            // code: bytes 0x82 and 0xA0 must give 0x82A0.
            const plat::Glyph& g = doubled->GetGlyph(plat::Cp932CharToUnicode(code));
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    const int cx = pen * 2 + g.left + gx, cy = c.y * 2 + g.top + gy;
                    if (g.Covers(gx, gy) && cx >= 0 && cx < 2 * kW && cy >= 0 && cy < 2 * kH)
                        canvas[size_t(cy * 2 * kW + cx)] = 1;
                }
            // One byte advances 8 and two bytes 16. The pen counts surface pixels and is doubled
            // only when a canvas position is computed, and it moves on even when the glyph is
            // clipped away.
            pen += n * kSz / 2;
            i += size_t(n);
        }
        // Indexed by the number of inked canvas bits out of four; two bits give 170, as in the
        // fake-font test.
        static constexpr uint8_t kAlpha[5] = {0, 128, 170, 212, 255};
        for (int py = 0; py + 1 < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const int count = canvas[size_t(2 * py * 2 * kW + 2 * px)] +
                                  canvas[size_t(2 * py * 2 * kW + 2 * px + 1)] +
                                  canvas[size_t((2 * py + 1) * 2 * kW + 2 * px)] +
                                  canvas[size_t((2 * py + 1) * 2 * kW + 2 * px + 1)];
                if (count == 0) continue;
                colour[size_t(py * kW + px)] = 0x00FFEEDD;
                alpha[size_t(py * kW + px)] = kAlpha[count];
                // Rows are visited downwards, so a shadow is written before its target pixel is
                // visited, and text there overwrites it later. Handling the shadows after the text
                // would put them on top. The bottom row can take a shadow although the loop never
                // puts text there.
                if (c.shadow && px + 2 < kW && py + 2 < kH) {
                    colour[size_t((py + 2) * kW + px + 2)] = 0x00112233;
                    alpha[size_t((py + 2) * kW + px + 2)] = 128;
                }
            }
        // The returned advance ignores clipping: 104 is expected in every case, however little of
        // the run is visible.
        EXPECT_EQ(s.DrawTextAA(c.x, c.y, Rgb(0xFF, 0xEE, 0xDD), Rgb(0x11, 0x22, 0x33), font.get(), kSz,
                               text.c_str(), c.shadow),
                  pen - c.x);
        for (int i = 0; i < kW * kH; ++i) {
            ASSERT_EQ(Px(s, i % kW, i / kW), colour[size_t(i)])
                << "at " << i % kW << "," << i / kW << " case " << c.x;
            ASSERT_EQ(s.GetAlpha()[i], alpha[size_t(i)])
                << "at " << i % kW << "," << i / kW << " case " << c.x;
        }
    }
}
