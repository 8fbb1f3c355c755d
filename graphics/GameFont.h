// The font of every window of the game: a row of the font table (entry 0 is "ＭＳ ゴシック", Shift-JIS)
// at a cell height, fixed pitch, in the weight and slant asked for.
#pragma once

#include <cstdint>
#include <memory>

#include "io/GameAppSettings.h"
#include "platform/gfx/Font.h"

// Null when no font can be made: the text is then left undrawn but still advances.
std::unique_ptr<plat::Font> CreateGameFont(const FontEntry& entry, int32_t height, bool bold, bool italic);
