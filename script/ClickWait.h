// What the click wait of CLK keeps while it is polled: the cursors of CLKEXMCSET,
// the press state of each click source, a pending release and a skip request, and
// the start of the auto-advance timer.
#pragma once

#include <array>
#include <cstdint>

struct ClickWaitState {
    // Manual wait, auto or voice wait, skip, unused.
    std::array<int32_t, 4> cursors{0, 0, 0, -1};
    // Per source: 0 idle, 1 pressed; the Return key also 2, pressed after Alt (never counts).
    uint16_t mouseInput = 0;
    uint16_t returnInput = 0;
    uint16_t joystickInput = 0;
    uint8_t releasePending = 0;
    uint8_t skipClickRequest = 0;
    uint32_t autoStart = 0;
};
