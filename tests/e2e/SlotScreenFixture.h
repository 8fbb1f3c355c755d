// Finds the buttons of the running game's save and load screens from their hit
// masks (the list's rows, tabs and close; the panel's two buttons), so that tests
// click them as a player would, wherever the pictures put them.
#pragma once

#include <optional>

#include "game/GameWnd.h"
#include "platform/Types.h"
#include "screens/SlotScreen.h"
#include "screens/SysScreenMgr.h"

namespace e2e {

// The open slot screen of that id, or null.
inline CSlotScreen* OpenSlotScreen(int id) {
    CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
    if (!mgr || !mgr->IsScreenOpen(id)) return nullptr;
    return dynamic_cast<CSlotScreen*>(mgr->GetScreen(id));
}

// The middle of the area of mask value `value` while that screen is open (its
// list mask or its panel mask, whichever it shows), or nothing.
inline std::optional<plat::POINT> SlotScreenArea(int id, int value) {
    CSlotScreen* screen = OpenSlotScreen(id);
    const uint8_t* mask = screen ? screen->GetHitMask() : nullptr;
    if (!mask) return std::nullopt;
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; y < plat::kScreenHeight; ++y)
        for (int32_t x = 0; x < plat::kScreenWidth; ++x)
            if (mask[y * plat::kScreenWidth + x] == value) sx += x, sy += y, ++n;
    if (n == 0) return std::nullopt;
    return plat::POINT{int32_t(sx / n), int32_t(sy / n)};
}

}  // namespace e2e
