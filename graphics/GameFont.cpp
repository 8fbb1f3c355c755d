/*
 * Fills a font request from a table row and makes the font.
 */
#include "graphics/GameFont.h"

#include <cstring>

std::unique_ptr<plat::Font> CreateGameFont(const FontEntry& entry, int32_t height, bool bold, bool italic) {
    plat::FontSpec spec;
    spec.height = height;
    spec.width = 0;
    spec.weight = bold ? plat::FW_HEAVY : plat::FW_NORMAL;
    spec.italic = italic;
    spec.charSet = uint8_t(entry.charSet);
    spec.pitchAndFamily = plat::FIXED_PITCH;
    // Stops at the array's end, so a face name filling it needs no closing zero.
    spec.faceName.assign(entry.face, strnlen(entry.face, sizeof entry.face));
    return plat::CreateFont(spec);
}
