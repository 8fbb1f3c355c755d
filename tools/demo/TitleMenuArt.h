// The pictures of the title screen and of the system menu. The title: the intro's
// night sky, the seven characters of the game's name that appear one by one, the
// finished title with its five buttons, the button looks and the hit mask. The
// menu: a sheet of its five buttons in their four looks (normal, hover, pressed,
// disabled) and its hit mask. Hit masks are 8-bit pictures whose pixels are the
// button numbers (255 elsewhere).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Where the title's buttons sit: a column of five, start at the top. The screen
// composes their three looks side by side into a strip 784 pixels wide.
struct TitleLayout {
    static constexpr int32_t kButtonX = 220, kButtonW = 200, kButtonH = 36;
    static constexpr int32_t kFirstY = 246, kPitch = 44;
    static constexpr int32_t kNameX = 152, kNameY = 96, kNameSize = 48, kNameChars = 7;
    static constexpr int32_t ButtonY(int b) { return kFirstY + kPitch * b; }
};

// Where the menu's buttons sit: save, load, options and backlog in a column at
// the right edge (they slide in from it), the close button below them. Four looks
// of a button fit the screen's 512-pixel strip.
struct MenuLayout {
    static constexpr int32_t kButtonX = 500, kButtonW = 124, kButtonH = 44;
    static constexpr int32_t kFirstY = 30, kPitch = 54, kCloseY = 250;  // above the message window
    static constexpr int32_t ButtonY(int b) { return b < 4 ? kFirstY + kPitch * b : kCloseY; }
};

std::vector<tlpack::PackEntry> DrawTitleMenuPictures();

}  // namespace tldemo
