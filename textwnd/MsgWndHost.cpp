/*
 * Connects message windows to the running game through one shared host object. Calls that any
 * screen could make are passed on unchanged to the main-window screen host, while the interpreter,
 * clock, cursor, command, menu and mouse calls are answered here from the game window, the
 * application object and the platform layer. The object stores no state, so each answer reflects
 * the moment of the call.
 */
#include "textwnd/MsgWndHost.h"

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Input.h"

namespace {

// Reads the main window as it is now; without one (start-up, shutdown) there is
// no interpreter, nothing to send to and nothing to capture. What every screen
// needs comes from the screens' own main-window host.
class CGameWndMsgHost final : public CMsgWndHost {
public:
    CSurface* GetSnapshotSurface() override { return Base().GetSnapshotSurface(); }
    CSurface* GetThumbnailSurface() override { return Base().GetThumbnailSurface(); }
    CVramManager* GetVram() override { return Base().GetVram(); }
    CGfxPackFile* GetGfxPack() override { return Base().GetGfxPack(); }
    CPackFile* GetSePack() override { return Base().GetSePack(); }
    CPackFile* GetVoicePack() override { return Base().GetVoicePack(); }
    CSoundEffectMgr* GetSoundMgr() override { return Base().GetSoundMgr(); }
    CMixerVolume* GetMixer() override { return Base().GetMixer(); }
    void Repaint(const plat::RECT& rect) override { Base().Repaint(rect); }
    void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) override {
        Base().ReadHeldButtons(left, right, middle);
    }
    uint8_t GetMenuAllowed() override { return Base().GetMenuAllowed(); }
    void SetMenuAllowed(uint8_t allowed) override { Base().SetMenuAllowed(allowed); }
    int GetMessageWindowState() override { return Base().GetMessageWindowState(); }
    int GetCursorShape() override { return Base().GetCursorShape(); }
    void SetCursorShape(int number) override { Base().SetCursorShape(number); }
    int GetEffectSpeed() override { return Base().GetEffectSpeed(); }
    bool AreEffectsMuted() override { return Base().AreEffectsMuted(); }
    bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                   uint32_t durationMs) override {
        return Base().Crossfade(surface, sx, sy, w, h, dx, dy, durationMs);
    }
    void ShowWindowMessage(const char* textCp932) override { Base().ShowWindowMessage(textCp932); }
    void ShowAppMessage(const char* textCp932) override { Base().ShowAppMessage(textCp932); }

    // The window pointer is read again at each call, so a window that has gone is noticed at once;
    // callers have to cope with null.
    CScriptVM* GetScriptVm() override { return g_pGameWnd ? g_pGameWnd->vm : nullptr; }
    uint32_t GetGameClock() override { return theApp.GameClock(); }
    plat::POINT GetCursorClientPos() override {
        // Starts at (0, 0), is filled in screen coordinates and then converted in place, so the
        // order of the two calls matters.
        plat::POINT point{};
        plat::GetCursorPos(&point);
        plat::ScreenToClient(&point);
        return point;
    }
    void SendCommand(uint32_t id) override {
        // Without a main window the command is dropped, not kept for later.
        if (g_pGameWnd) g_pGameWnd->SendMessage(plat::WM_COMMAND, id, 0);
    }
    void OpenMenuScreen() override {
        if (g_pGameWnd) g_pGameWnd->OpenMenuScreen();
    }
    void CaptureMouse() override {
        if (g_pGameWnd) g_pGameWnd->SetCapture();
    }
    // Releasing is a static call that needs no window object, so unlike CaptureMouse it has no
    // check.
    void ReleaseMouse() override { plat::Window::ReleaseCapture(); }

private:
    // Fetched at each call instead of being stored in the object.
    static CSysScreenHost& Base() { return MainWindowScreenHost(); }
};

}  // namespace

CMsgWndHost& MainWindowMsgWndHost() {
    // Built at the first call and kept until the program ends, which meets the windows' demand
    // that their host outlive them.
    static CGameWndMsgHost host;
    return host;
}
