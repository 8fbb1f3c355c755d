// The pictures of the confirmation screen: one question picture per kind (quit,
// return to the title, the quick-save notice, quick load), the sheet of the yes
// and no buttons in their three looks, and the 8-bit hit mask whose pixels are
// the button numbers (255 elsewhere).
#pragma once

#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Where the buttons sit on the screen (the hit mask says the same). The screen
// composes the looks of both buttons into a strip of 384 x 64: three looks side
// by side per button, one row each.
struct ConfirmLayout {
    static constexpr int32_t kBoxX = 150, kBoxY = 150, kBoxW = 340, kBoxH = 170;
    static constexpr int32_t kButtonW = 120, kButtonH = 30, kButtonY = 260;
    static constexpr int32_t kYesX = 180, kNoX = 340;
};

std::vector<tlpack::PackEntry> DrawConfirmPictures();

}  // namespace tldemo
