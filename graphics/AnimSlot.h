// One GAD animation record: an animation slot of the player, or a definition read
// from a ".GAD" file (both tables use the same record).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gfx/Bitmap.h"

struct CAnimFrame {
    uint16_t sx = 0;
    uint16_t sy = 0;
    uint16_t duration = 0;  // milliseconds
    uint8_t random = 0;     // 1 = random duration
};

struct CAnimSlot {
    static constexpr int kMaxFrames = 32;

    uint8_t defined = 0;
    uint8_t running = 0;
    uint8_t loop = 0;
    uint8_t startFrame = 0;
    uint8_t currentFrame = 0;
    uint8_t fileByte = 0;  // byte 0 of the file's definition, kept and copied only
    uint8_t capture = 0;   // 1 = restore the picture under the animation before each frame
    uint8_t frameCount = 0;
    uint16_t variable = 0;
    uint16_t elapsed = 0;
    uint16_t duration = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    std::array<CAnimFrame, kMaxFrames> frames{};
    uint8_t sourceSlot = 0;                    // VRAM slot holding the frame sheet
    std::unique_ptr<plat::Bitmap> background;  // the picture under the animation
};

// Size of the player's definition table and slot table.
inline constexpr int kAnimTableSize = 16;
