// The save screen (screen 1): save slots 0..49 in five pages of ten. Any row opens
// a panel over the list: the save panel with the game's present picture, time and
// lines over an empty slot, the overwrite panel with the slot's own over a used
// one. Saving keeps the screen open with the row redrawn and the "last saved"
// badge moved to it.
#pragma once

#include "screens/SlotScreen.h"

class CSaveScreen : public CSlotScreen {
public:
    static constexpr const char* kBackground = "save_b.gg3";
    static constexpr const char* kPanel = "save_k.gg3";
    static constexpr const char* kOverwritePanel = "uwa_k.gg3";
    static constexpr int kPages = 5;

    explicit CSaveScreen(CSysScreenMgr& mgr);

protected:
    bool IsSlotChoosable(int slot) const override { return slot >= 0 && slot < SlotCount(); }
    void OnPanelOk() override;

private:
    // True when the game was saved into the selected slot.
    bool SaveSelectedSlot();
};
