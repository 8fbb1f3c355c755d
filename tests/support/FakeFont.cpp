/*
 * Builds three glyphs in the constructor and answers each lookup with a reference to one of them,
 * so results last only as long as the font.
 */
#include "support/FakeFont.h"

namespace test {
namespace {

plat::Glyph Box(int32_t width, int32_t height, int32_t advance) {
    plat::Glyph g;
    g.Resize(width, height);
    g.advance = advance;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) g.Set(x, y);
    return g;
}

}  // namespace

FakeFont::FakeFont(const plat::FontSpec& spec) : spec_(spec) {
    // A negative height counts by its magnitude; height and width 0 give cell 16, half 8 and a
    // 7x15 half-width box.
    cell_ = spec.height > 0 ? spec.height : spec.height < 0 ? -spec.height : 16;
    const int32_t half = spec.width > 0 ? spec.width : cell_ / 2;
    half_ = Box(half - 1, cell_ - 1, half);
    full_ = Box(2 * half - 1, cell_ - 1, 2 * half);
    space_ = Box(0, 0, half);
}

const plat::Glyph& FakeFont::GetGlyph(char32_t ch) {
    if (ch == U' ' || ch == 0) return space_;
    return ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F) ? half_ : full_;
}

}  // namespace test
