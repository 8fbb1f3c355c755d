#include "screens/SaveScreen.h"

#include "io/GameAppSettings.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"

CSaveScreen::CSaveScreen(CSysScreenMgr& mgr)
    : CSlotScreen(mgr, Config{kPages, kBackground, kPanel, kOverwritePanel}) {}

void CSaveScreen::OnPanelOk() {
    if (SaveSelectedSlot()) PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    ReturnToList();
}

bool CSaveScreen::SaveSelectedSlot() {
    CSaveSlotAccess* slots = Slots();
    // A save that failed (its message shown) changes nothing of the list: the slot
    // keeps what it held and the badge stays where it was.
    if (!slots || !slots->Save(selected)) return false;
    const int previous = lastSaved;
    slots->ReloadThumbnail(selected);
    used[size_t(selected)] = 1;
    lastSaved = selected;
    // The list that comes back from plane 10 shows the new row, and the old
    // badge's row without it.
    if (previous >= 0 && previous != selected && previous / kSlotsPerPage == page) {
        DrawSlot(previous);
        BlitCell(kPlaneList, ButtonCell(0, previous % kSlotsPerPage));
    }
    DrawSlot(selected);
    BlitCell(kPlaneList, ButtonCell(0, selected % kSlotsPerPage));
    FlushDirty();
    return true;
}
