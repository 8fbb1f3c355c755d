// A font with deterministic glyphs for layout and mask tests: every visible character
// is a solid box one pixel smaller than its advance and its cell on the right and at
// the bottom; a space is empty. Half-width characters advance by half the cell height.
#pragma once

#include <memory>

#include "platform/gfx/Font.h"
#include "support/ScopedFontFactory.h"

namespace test {

class FakeFont final : public plat::Font {
public:
    explicit FakeFont(const plat::FontSpec& spec);
    const plat::FontSpec& Spec() const override { return spec_; }
    int32_t CellHeight() const override { return cell_; }
    const plat::Glyph& GetGlyph(char32_t ch) override;

private:
    plat::FontSpec spec_;
    int32_t cell_;
    plat::Glyph half_;
    plat::Glyph full_;
    plat::Glyph space_;
};

// Installs FakeFont as the font factory while it lives.
using ScopedFakeFonts = ScopedFontFactory<FakeFont>;

}  // namespace test
