// The demo game's pictures, each drawn by a recipe in code and encoded in the
// format the game loads it in: backgrounds and the title as 24-bit pictures, the
// character as a picture whose black is transparent, the face and the message
// frame with alpha.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Every picture of the "GGD" kind under its entry name.
std::vector<tlpack::PackEntry> DrawPictures();

}  // namespace tldemo
