/*
 * Free functions that forward to the one WindowSystem: key state and cursor position come from it
 * directly, clipping and joystick from its backend.
 */
#include "platform/Input.h"

#include "platform/WindowSystem.h"

namespace plat {

int16_t GetKeyState(int vk) { return WindowSystem::Get().KeyState(vk); }
int16_t GetAsyncKeyState(int vk) { return WindowSystem::Get().AsyncKeyState(vk); }

void GetCursorPos(POINT* pt) {
    if (pt) *pt = WindowSystem::Get().CursorPos();
}

void SetCursorPos(int x, int y) {
    WindowSystem& ws = WindowSystem::Get();
    ws.Backend().WarpCursor(x, y);
    // Recorded here too, so the window system's position is updated along with the backend's
    // pointer.
    ws.SetCursorPosLogical(POINT{x, y});
}

void ClipCursor(const RECT* rect) { WindowSystem::Get().Backend().ClipCursor(rect); }

uint32_t GetJoystickBits() { return WindowSystem::Get().Backend().JoystickBits(); }
bool HasJoystick() { return WindowSystem::Get().Backend().HasJoystick(); }

}  // namespace plat
