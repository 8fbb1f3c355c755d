#include "screens/LoadScreen.h"

#include "io/GameAppSettings.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"

CLoadScreen::CLoadScreen(CSysScreenMgr& mgr)
    : CSlotScreen(mgr, Config{kPages, kBackground, kPanel, nullptr}) {}

bool CLoadScreen::Open() {
    if (!CSlotScreen::Open()) return false;
    loadDone = 0;
    return true;
}

void CLoadScreen::OnPanelOk() {
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    LoadGame();
}

void CLoadScreen::LoadGame() {
    CSaveSlotAccess* slots = Slots();
    // Only a load that happened counts: a failed one (its message shown) leaves the
    // running game and the title's choice as they were, and the list comes back.
    if (!slots || !slots->Load(selected)) {
        ReturnToList();
        return;
    }
    mgr.NotifyGameLoaded();
    loadDone = 1;
    mgr.SetLoadDone();
    state = kClosing;
}

void CLoadScreen::FinishClose() {
    if (!loadDone) {
        CSlotScreen::FinishClose();
        return;
    }
    gameShown = 1;
    // The loaded game goes on from this screen's last picture; what the script
    // shows next replaces it.
    Blit(0, kPlaneScreen, 0, 0, kWidth, kHeight, kPlaneVram, 0, 0);
}
