// Finds the buttons of the running game's title screen and system menu from their
// hit masks, so that tests click them as a player would, wherever the pictures put
// them: a title button only once the intro is over and the buttons are live, a
// menu button only once its strips have slid in.
#pragma once

#include <optional>

#include "game/GameWnd.h"
#include "platform/Types.h"
#include "screens/MenuScreen.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenMgr.h"
#include "screens/TitleScreen.h"
#include "support/HitMask.h"

namespace e2e {

inline CSysScreen* OpenScreen(int id) {
    CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
    return mgr && mgr->IsScreenOpen(id) ? mgr->GetScreen(id) : nullptr;
}

// The middle of the button's area in the open screen's hit mask.
inline std::optional<plat::POINT> ButtonOf(const CSysScreen& screen, int button) {
    return test::MiddleOf(screen.GetHitMask(), button);
}

inline std::optional<plat::POINT> TitleButton(int button) {
    auto* title = static_cast<CTitleScreen*>(OpenScreen(CSysScreenMgr::kTitle));
    if (!title || !title->ButtonsLive() || title->state != CSysScreen::kRunning) return std::nullopt;
    return ButtonOf(*title, button);
}

inline std::optional<plat::POINT> MenuButton(int button) {
    CSysScreen* menu = OpenScreen(CSysScreenMgr::kMenu);
    if (!menu || menu->state != CSysScreen::kRunning) return std::nullopt;
    return ButtonOf(*menu, button);
}

}  // namespace e2e
