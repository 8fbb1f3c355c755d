#include "screens/SysScreenHost.h"

#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/SystemDataFile.h"
#include "platform/MessageBox.h"

namespace {

// Every answer reads the main window as it is now; without one (start-up,
// shutdown) the screens find no pictures, packs or sound and draw nothing.
class CGameWndScreenHost final : public CSysScreenHost {
public:
    // The screen manager does not hand out its snapshot or thumbnail strip yet;
    // until it does, planes of kinds 0 and 1 stay empty.
    CSurface* GetSnapshotSurface() override { return nullptr; }
    CSurface* GetThumbnailSurface() override { return nullptr; }
    CVramManager* GetVram() override { return g_pGameWnd ? g_pGameWnd->vram : nullptr; }
    CGfxPackFile* GetGfxPack() override { return g_pGameWnd ? g_pGameWnd->gfxPack : nullptr; }
    CPackFile* GetSePack() override { return g_pGameWnd ? g_pGameWnd->sePack : nullptr; }
    CPackFile* GetVoicePack() override { return g_pGameWnd ? g_pGameWnd->voicePack : nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return g_pGameWnd ? g_pGameWnd->soundMgr : nullptr; }
    CMixerVolume* GetMixer() override { return g_pGameWnd ? g_pGameWnd->mixer : nullptr; }

    void Repaint(const plat::RECT& rect) override {
        if (g_pGameWnd) g_pGameWnd->InvalidateAndUpdate(&rect, 0);
    }
    void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) override {
        *left = g_pGameWnd ? g_pGameWnd->leftHeld : 0;
        *right = g_pGameWnd ? g_pGameWnd->rightHeld : 0;
        *middle = g_pGameWnd ? g_pGameWnd->middleHeld : 0;
    }
    uint8_t GetMenuAllowed() override { return g_pGameWnd ? g_pGameWnd->rightClickMenuAllowed : 0; }
    void SetMenuAllowed(uint8_t allowed) override {
        if (g_pGameWnd) g_pGameWnd->rightClickMenuAllowed = allowed;
    }
    int GetMessageWindowState() override { return g_pGameWnd ? g_pGameWnd->GetMessageWindowState() : 0; }
    int GetCursorShape() override {
        if (!g_pGameWnd || !g_pGameWnd->cursors) return kArrowCursor;
        return g_pGameWnd->cursors->GetShownSlot() + CCursorSet::kFirstNumber;
    }
    void SetCursorShape(int number) override {
        if (g_pGameWnd && g_pGameWnd->cursors) g_pGameWnd->cursors->Select(number);
    }
    int GetEffectSpeed() override { return theSystemData.block.effectSpeed; }
    // The main window sets the channel manager's effect mute from the player's
    // sound-effect switch, so the switch tells whether effects are muted.
    bool AreEffectsMuted() override { return theApp.seOn == 0; }
    // The virtual VRAM has no screen crossfade yet: FadeBlit shows the picture at once.
    bool Crossfade(CSurface*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override {
        return false;
    }
    void ShowWindowMessage(const char* textCp932) override {
        if (g_pGameWnd)
            g_pGameWnd->MessageBoxTitled(textCp932, plat::MB_OK);
        else
            ShowAppMessage(textCp932);
    }
    void ShowAppMessage(const char* textCp932) override {
        plat::MessageBox(textCp932, theApp.title, plat::MB_OK);
    }

private:
    static constexpr int kArrowCursor = -2;
};

}  // namespace

CSysScreenHost& MainWindowScreenHost() {
    static CGameWndScreenHost host;
    return host;
}
