/*
 * Resolves the current VRAM on each call, so a main window created or replaced later is picked up.
 */
#include "script/GraphicsHost.h"

#include "game/GameWnd.h"

namespace graphics_host {
namespace {
CVramManager* g_installed = nullptr;  // user-interface thread only
}

CVramManager* Vram() {
    if (g_installed) return g_installed;
    return g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
}

void SetVram(CVramManager* vram) {
    g_installed = vram;
}

}  // namespace graphics_host
