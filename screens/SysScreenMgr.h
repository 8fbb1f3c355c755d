// The manager of the in-game system screens. Interface only for now: the screens
// arrive with their own task; until then no screen is ever open and no opener
// succeeds, so the main window takes its no-screen paths.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Types.h"

namespace plat {
class DC;
}

// Answer of the confirmation screen: true for yes. The opener binds what it needs.
using ConfirmCallback = std::function<void(bool yes)>;

class CSysScreenMgr {
public:
    CSysScreenMgr() = default;
    ~CSysScreenMgr() = default;
    CSysScreenMgr(const CSysScreenMgr&) = delete;
    CSysScreenMgr& operator=(const CSysScreenMgr&) = delete;

    bool Init();
    void Tick(uint32_t now);
    bool IsAnyScreenOpen() const;
    bool IsScreenOpen(int id) const;
    bool OpenConfirm(const char* message, ConfirmCallback callback);
    void SetScreenKind(int id, int kind);
    // Text `index` of screen `id` (the script renames a screen's pictures); filled by the screens task.
    void SetScreenString(int id, int index, const char* text);
    void PaintSnapshot(plat::DC* dc, const plat::RECT& rect);
    // The player's input while a screen is open, for the top screen.
    void OnLButtonDown(uint32_t flags, plat::POINT pt);
    void OnLButtonUp(uint32_t flags, plat::POINT pt);
    void OnRButtonDown(uint32_t flags, plat::POINT pt);
    void OnRButtonUp(uint32_t flags, plat::POINT pt);
    void OnMButtonDown(uint32_t flags, plat::POINT pt);
    void OnMButtonUp(uint32_t flags, plat::POINT pt);
    void OnMouseMove(uint32_t flags, plat::POINT pt);
    void OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt);
    void OnKeyDown(uint32_t vk);
    void OnKeyUp(uint32_t vk);
};
