// Finds the buttons of the running game's confirmation screen from its hit mask,
// so that tests click them as a player would, wherever the pictures put them.
#pragma once

#include <optional>

#include "game/GameWnd.h"
#include "platform/Types.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenMgr.h"
#include "support/HitMask.h"

namespace e2e {

// The middle of the button's area while the confirmation screen is open.
inline std::optional<plat::POINT> ConfirmButton(int button) {
    CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
    if (!mgr || !mgr->IsScreenOpen(CSysScreenMgr::kConfirm)) return std::nullopt;
    return test::MiddleOf(mgr->GetScreen(CSysScreenMgr::kConfirm)->GetHitMask(), button);
}

}  // namespace e2e
