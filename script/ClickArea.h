// The clickable areas the script lays out (IH, IHK) and the main window hit-tests:
// 64 rectangles with the condition that enables each, and where the arrow keys lead
// from one area to the next.
#pragma once

#include <cstdint>

inline constexpr int kClickAreaCount = 64;

// One clickable area laid out by the script.
struct ClickArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t conditionKind = 0;  // 0: enabled while flag `number` is set; else while variable `number` != 0
    uint16_t number = 0;
    uint8_t blue = 0, green = 0, red = 0;
    uint8_t highlighted = 0;
};

// Where each arrow key leads from an area, and where to go on from a disabled one.
struct AreaNavEntry {
    uint8_t up = 0, down = 0, left = 0, right = 0;
    uint8_t upNext = 0, downNext = 0, leftNext = 0, rightNext = 0;
    uint8_t valid = 0;
};
