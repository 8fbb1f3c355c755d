#include "support/FakeFont.h"

namespace test {
namespace {

plat::Glyph Box(int32_t width, int32_t height, int32_t advance) {
    plat::Glyph g;
    g.width = width > 0 ? width : 0;
    g.height = height > 0 ? height : 0;
    g.advance = advance;
    g.coverage.assign(size_t(g.width) * size_t(g.height), 1);
    return g;
}

}  // namespace

FakeFont::FakeFont(const plat::FontSpec& spec) : spec_(spec) {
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

ScopedFakeFonts::ScopedFakeFonts() {
    plat::SetFontFactory([](const plat::FontSpec& spec) { return std::make_unique<FakeFont>(spec); });
}

ScopedFakeFonts::~ScopedFakeFonts() { plat::SetFontFactory({}); }

}  // namespace test
