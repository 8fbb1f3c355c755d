/*
 * Draws each character's glyph on first request from a hash-driven number sequence and keeps it,
 * so later lookups return the same bitmap.
 */
#include "support/NoiseFont.h"

#include <algorithm>

namespace test {
namespace {

uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
}

}  // namespace

NoiseFont::NoiseFont(const plat::FontSpec& spec) : spec_(spec) {
    cell_ = spec.height > 0 ? spec.height : spec.height < 0 ? -spec.height : 16;
}

const plat::Glyph& NoiseFont::GetGlyph(char32_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return it->second;
    // Map nodes never move, so references handed out earlier stay valid as glyphs are added.
    plat::Glyph& g = glyphs_[ch];
    uint32_t seed = Mix(uint32_t(ch) * 2654435761u ^ uint32_t(cell_) * 40503u);
    // Each call advances the seed, so the order of draws is part of the result: adding or swapping
    // one changes everything drawn after it.
    auto next = [&seed](uint32_t range) {
        seed = Mix(seed + 0x9e3779b9u);
        return int32_t(seed % range);
    };
    g.advance = cell_;
    if (ch == U' ') return g;  // no ink at all
    // Widths from one pixel to about five times the cell, never more than 150.
    const int32_t width = 1 + next(uint32_t(std::min(150, 5 * cell_)));
    g.Resize(width, 1 + next(uint32_t(cell_ + 4)));
    // Offsets run from -4 to 4 here and -3 to 3 for top.
    g.left = next(9) - 4;
    g.top = next(7) - 3;
    for (int32_t y = 0; y < g.height; ++y) {
        const int32_t kind = next(4);  // 0 empty, 1 sparse, 2 dense, 3 full
        for (int32_t x = 0; x < g.width; ++x)
            if (kind == 3 || (kind == 2 && next(4) != 0) || (kind == 1 && next(8) == 0)) g.Set(x, y);
    }
    return g;
}

}  // namespace test
