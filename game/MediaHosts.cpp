/*
 * Passes the sound channel manager's callbacks on to the main window, looking up g_pGameWnd on
 * every call, so one stateless listener serves whichever window exists.
 */
#include "game/MediaHosts.h"

#include <new>

#include "game/GameWnd.h"
#include "game/WindowHosts.h"
#include "script/ScriptVM.h"
#include "sound/SoundChannelListener.h"
#include "textwnd/MsgWndSet.h"

namespace {

class CGameWndSoundListener final : public CSoundChannelListener {
public:
    void OnChannelFreed(int channel) override {
        if (g_pGameWnd && g_pGameWnd->GetVm()) g_pGameWnd->GetVm()->SetChannelState(channel, 0);
    }

    bool TakeResumeVolumeDelay(bool evenWhileSheetOpen) override {
        if (!g_pGameWnd || g_pGameWnd->activation.resumeVolumeDelay != 1) return false;
        // This refusal leaves the flag at 1, so a call after the sheet closes can still take the
        // delay.
        if (!evenWhileSheetOpen && g_pGameWnd->ui.sheetOpen != 0) return false;
        // Clearing the flag makes the delay one-shot: the next call answers false until something
        // sets it to 1 again.
        g_pGameWnd->activation.resumeVolumeDelay = 0;
        return true;
    }
};

}  // namespace

CSoundChannelListener& MainWindowSoundListener() {
    static CGameWndSoundListener listener;
    return listener;
}

std::unique_ptr<CMsgWndOverlay> MakeMainWindowMsgWnds() {
    // The windows answer to the main window through its hosts. Without memory for
    // them the game runs on without message windows.
    return std::unique_ptr<CMsgWndOverlay>(new (std::nothrow)
                                               CMsgWndSet(&MainWindowMsgWndHost(), &MainWindowTextHost()));
}
