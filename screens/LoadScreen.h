// The load screen (screen 2): all 60 save slots in six pages of ten, the sixth
// holding the quick saves 50..59. A used slot opens its detail panel, whose load
// button loads it and closes the screen; after a load the game goes on from the
// screen's last picture, and the manager reports the load to the title screen.
#pragma once

#include "screens/SlotScreen.h"

class CLoadScreen : public CSlotScreen {
public:
    static constexpr const char* kBackground = "LOAD_b.gg3";
    static constexpr const char* kPanel = "LOAD_k.gg3";
    static constexpr int kPages = 6;

    explicit CLoadScreen(CSysScreenMgr& mgr);

    bool Open() override;
    // A game was loaded by this screen since it last opened.
    bool IsLoadDone() const { return loadDone != 0; }

protected:
    bool IsSlotChoosable(int slot) const override { return IsSlotUsed(slot); }
    void OnPanelOk() override;
    void FinishClose() override;

private:
    void LoadGame();

    uint8_t loadDone = 0;
};
