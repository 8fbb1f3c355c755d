// The demo game's pictures, each drawn by a recipe in code and encoded in the
// format the game loads it in: backgrounds and the title as 24-bit pictures, the
// character as a picture whose black is transparent, the face and the message
// frame with alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Every picture of the "GGD" kind under its entry name.
std::vector<tlpack::PackEntry> DrawPictures();
// The rule transition's mask for the "DATA" kind: an 8-bit grey BMP.
tlpack::PackEntry RuleMask();

// The tall sky the scroll view moves over, and where the star animation shows.
inline constexpr int32_t kTallSkyHeight = 1200;
inline constexpr int32_t kStarX = 420, kStarY = 60;

}  // namespace tldemo
