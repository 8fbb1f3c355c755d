// The real fonts: fontconfig picks the face, FreeType renders monochrome glyphs.
#pragma once

#include <memory>

#include "platform/gfx/Font.h"

namespace plat {

// Null when fontconfig finds no usable face or FreeType cannot load it.
std::unique_ptr<Font> CreateFreeTypeFont(const FontSpec& spec);

}  // namespace plat
