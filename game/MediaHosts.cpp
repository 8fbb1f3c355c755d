#include "game/MediaHosts.h"

#include "game/GameWnd.h"
#include "script/ScriptVM.h"
#include "sound/SoundChannelListener.h"

namespace {

class CGameWndSoundListener final : public CSoundChannelListener {
public:
    void OnChannelFreed(int channel) override {
        if (g_pGameWnd && g_pGameWnd->GetVm()) g_pGameWnd->GetVm()->SetChannelState(channel, 0);
    }

    bool TakeResumeVolumeDelay(bool evenWhileSheetOpen) override {
        if (!g_pGameWnd || g_pGameWnd->resumeVolumeDelay != 1) return false;
        if (!evenWhileSheetOpen && g_pGameWnd->sheetOpen != 0) return false;
        g_pGameWnd->resumeVolumeDelay = 0;
        return true;
    }
};

}  // namespace

CSoundChannelListener& MainWindowSoundListener() {
    static CGameWndSoundListener listener;
    return listener;
}
