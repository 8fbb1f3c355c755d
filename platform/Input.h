// Input state: keys and mouse buttons by virtual-key code, the cursor in logical
// coordinates, cursor confinement and warping, and the joystick.
//
// Coordinates: the platform's "screen" is the game's own 640x480 picture. Client
// and screen coordinates are the same logical coordinates; a click on the letterbox
// border (full screen) arrives outside 0..639 x 0..479.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace plat {

// State as of the last dispatched input message: bit 15 (0x8000, the value is then
// negative) while held, bit 0 toggles on each press. VK_SHIFT, VK_CONTROL and
// VK_MENU follow either of their left and right keys; VK_LBUTTON, VK_RBUTTON and
// VK_MBUTTON are the mouse buttons.
int16_t GetKeyState(int vk);
// State right now: bit 15 while held; bit 0 when the key was pressed since the last
// call for it (the latch is cleared by this call).
int16_t GetAsyncKeyState(int vk);

// Last known cursor position in logical coordinates.
void GetCursorPos(POINT* pt);
// Moves the cursor to a logical position.
void SetCursorPos(int x, int y);
// Confines the cursor to a logical rectangle; null frees it.
void ClipCursor(const RECT* rect);
// Identity: see the note on coordinates above. Kept so the game code reads as it was.
inline void ClientToScreen(POINT*) {}
inline void ScreenToClient(POINT*) {}

// Joystick 1: bit 0 up, 1 down, 2 left, 3 right, 4..11 buttons 1..8. 0 without one.
uint32_t GetJoystickBits();
bool HasJoystick();

}  // namespace plat
