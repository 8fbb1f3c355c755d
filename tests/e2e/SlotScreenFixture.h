// Finds the buttons of the running game's save and load screens from their hit
// masks (the list's rows, tabs and close; the panel's two buttons), so that tests
// click them as a player would, wherever the pictures put them.
#pragma once

#include <optional>

#include "game/GameWnd.h"
#include "platform/Types.h"
#include "screens/SlotScreen.h"
#include "screens/SysScreenMgr.h"
#include "support/HitMask.h"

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
    return test::MiddleOf(screen ? screen->GetHitMask() : nullptr, value);
}

}  // namespace e2e
