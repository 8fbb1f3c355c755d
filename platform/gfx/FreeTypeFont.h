// The real fonts: fontconfig picks the face, FreeType renders monochrome glyphs.
#pragma once

#include <memory>

#include "platform/gfx/Font.h"

namespace plat {

// Null when fontconfig finds no usable face or FreeType cannot load it.
std::unique_ptr<Font> CreateFreeTypeFont(const FontSpec& spec);
// Starts fontconfig's set-up on a thread of its own (see StartFontLookup).
void StartFreeTypeFontLookup();

}  // namespace plat
