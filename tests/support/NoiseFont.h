// A font whose glyphs are noise: for every character a bitmap of its own width (1 to
// well past 64 bits, so glyph rows span several words), height and placement, with
// dense, sparse and empty rows, made from the character and the size alone so a font
// of twice the size has glyphs of its own. Text code is compared with plain
// pixel-by-pixel rules over these.
#pragma once

#include <map>
#include <memory>

#include "platform/gfx/Font.h"
#include "support/ScopedFontFactory.h"

namespace test {

class NoiseFont final : public plat::Font {
public:
    explicit NoiseFont(const plat::FontSpec& spec);
    const plat::FontSpec& Spec() const override { return spec_; }
    int32_t CellHeight() const override { return cell_; }
    const plat::Glyph& GetGlyph(char32_t ch) override;

private:
    plat::FontSpec spec_;
    int32_t cell_;
    std::map<char32_t, plat::Glyph> glyphs_;
};

// Installs NoiseFont as the font factory while it lives.
using ScopedNoiseFonts = ScopedFontFactory<NoiseFont>;

}  // namespace test
