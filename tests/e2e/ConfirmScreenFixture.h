// Finds the buttons of the running game's confirmation screen from its hit mask,
// so that tests click them as a player would, wherever the pictures put them.
#pragma once

#include <optional>

#include "game/GameWnd.h"
#include "platform/Types.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenMgr.h"

namespace e2e {

// The middle of the button's area while the confirmation screen is open.
inline std::optional<plat::POINT> ConfirmButton(int button) {
    CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
    if (!mgr || !mgr->IsScreenOpen(CSysScreenMgr::kConfirm)) return std::nullopt;
    const uint8_t* mask = mgr->GetScreen(CSysScreenMgr::kConfirm)->GetHitMask();
    if (!mask) return std::nullopt;
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; y < plat::kScreenHeight; ++y)
        for (int32_t x = 0; x < plat::kScreenWidth; ++x)
            if (mask[y * plat::kScreenWidth + x] == button) sx += x, sy += y, ++n;
    if (n == 0) return std::nullopt;
    return plat::POINT{int32_t(sx / n), int32_t(sy / n)};
}

}  // namespace e2e
