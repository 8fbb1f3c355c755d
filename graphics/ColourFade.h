// The colour fades: the whole screen from a plain colour to a slot's picture
// (fade-in), or from what the window shows to the colour (fade-out), drawn into
// an overlay frame by frame; the displayed slot changes only at the end.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ScreenEffect.h"

class CVramManager;

namespace effects {

// slot >= 0: fade-in from the colour to that slot's picture (slot mod 128);
// slot < 0: fade-out into the colour. Null when the fade is over at once (its
// final picture then in place, or nothing to fade).
std::unique_ptr<CScreenEffect> StartColourFade(CVramManager& vram, int32_t duration, int32_t slot, uint8_t r,
                                               uint8_t g, uint8_t b, uint32_t now);

// One fade frame of `groups` groups of 32 pixels of a picture in planes
// (pixel_math::PackPlanes): each blue, green, red byte v becomes
// (colour x (255 - a) + v x a) / 255 with a the picture's weight, in four-byte
// pixels with a fourth byte of 0.
void ColourFadeFrame(uint8_t* out, const uint8_t* planes, int64_t groups, const uint8_t colourBgr[3],
                     int32_t a);

}  // namespace effects
