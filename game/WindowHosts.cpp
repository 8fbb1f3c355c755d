/*
 * Answers what the screens, the message windows, the typing engine and the screen manager ask of
 * the running game, by forwarding each call to the main window's managers. The main window is
 * looked up again on each call, so the four host objects can exist before it and after it. The
 * message windows' host passes the general screen questions on to the screens' host and adds the
 * interpreter, the mouse and the commands. Its interpreter view is the one piece of state held
 * here, and it is bound anew whenever it is asked for. Settings and saved data come from globals,
 * and need no window.
 */
#include "game/WindowHosts.h"

#include <algorithm>
#include <cstdint>

#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndTextHost.h"

// ---- the interpreter's side of the text --------------------------------------------

bool CVmMsgWndScript::IsSkipping(bool ignoreKey) const { return vm && vm->IsSkipping(ignoreKey); }
// The windows ask whether the already-read skip runs at all, not the strict form.
bool CVmMsgWndScript::IsReadSkipActive() const { return vm && vm->IsReadSkipActive(false); }
bool CVmMsgWndScript::IsKeySkip() const { return vm && vm->IsKeySkip(); }
bool CVmMsgWndScript::IsShiftSkip() const { return vm && vm->IsShiftSkip(); }
bool CVmMsgWndScript::IsAutoMode() const { return vm && vm->IsAutoMode(); }
int CVmMsgWndScript::GetSkipModeBits() const { return vm ? vm->GetSkipModeBits() : 0; }
void CVmMsgWndScript::SetSkipModeBits(int bits) {
    if (vm) vm->SetSkipModeBits(bits);
}
// True for this one op alone; an interpreter waiting on something else answers false.
bool CVmMsgWndScript::IsWaitingForClick() const { return vm && vm->GetCurrentOp() == CScriptVM::kWaitClick; }
void CVmMsgWndScript::EndOp() {
    if (vm) vm->EndOp();
}
void CVmMsgWndScript::SetGameInfoTitle(const char* text) {
    if (vm) vm->SetGameInfoTitle(text);
}
void CVmMsgWndScript::SetGameInfoExcerpt(const char* text) {
    if (vm) vm->SetGameInfoExcerpt(text);
}
// A result of 0 can mean a variable holding 0 or no interpreter at all; the caller can't tell them
// apart.
int32_t CVmMsgWndScript::GetVariable(int32_t index) const { return vm ? vm->Variables().Get(index) : 0; }
// The word is handed on undecoded, because telling a constant from a variable is the variable
// array's business.
int32_t CVmMsgWndScript::ResolveOperand(uint32_t valueWord) const {
    return vm ? vm->Variables().ResolveOperand(valueWord) : 0;
}
void CVmMsgWndScript::SetVariable(int32_t index, int32_t value) {
    if (vm) vm->Variables().Set(index, value);
}
void CVmMsgWndScript::SetRunEnabled(bool on) {
    if (vm) vm->SetRunEnabled(on);
}
// The number is a bit index into the read flags and isn't range-checked here. MarkRead sets the
// same bit, so both must be given the same numbering.
bool CVmMsgWndScript::IsRead(int32_t k) const { return vm && vm->ReadFlags().TestBit(k); }
void CVmMsgWndScript::MarkRead(int32_t k) {
    if (vm) vm->ReadFlags().SetBit(k, 1);
}
void CVmMsgWndScript::StopVoice() {
    if (vm) vm->StopVoice(0);
}
// False covers both a failed load and a missing interpreter. PlayVoice returns nothing, so a
// failure has to be noticed here.
bool CVmMsgWndScript::LoadVoice(const char* name) { return vm && vm->LoadVoice(name); }
void CVmMsgWndScript::PlayVoice() {
    if (vm) vm->PlayVoice(true);
}

namespace {

// ---- every screen ---------------------------------------------------------------------

// Without a main window the screens find no pictures, packs or sound and draw nothing.
class CGameWndScreenHost final : public CSysScreenHost {
public:
    // Two null checks are needed, because the window can exist while its screen manager doesn't.
    CSurface* GetSnapshotSurface() override {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr ? mgr->GetSnapshot() : nullptr;
    }
    CSurface* GetThumbnailSurface() override {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr ? mgr->GetThumbnails() : nullptr;
    }
    CVramManager* GetVram() override { return g_pGameWnd ? g_pGameWnd->GetVram() : nullptr; }
    // The pack stays owned by the window's smart pointer. Callers borrow it, must not delete it,
    // and shouldn't keep it beyond the window's life.
    CGfxPackFile* GetGfxPack() override { return g_pGameWnd ? g_pGameWnd->packs.gfxPack.get() : nullptr; }
    CPackFile* GetSePack() override { return g_pGameWnd ? g_pGameWnd->packs.sePack.get() : nullptr; }
    CPackFile* GetVoicePack() override { return g_pGameWnd ? g_pGameWnd->packs.voicePack.get() : nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr; }
    CMixerVolume* GetMixer() override { return g_pGameWnd ? g_pGameWnd->GetMixer() : nullptr; }

    void Repaint(const plat::RECT& rect) override {
        if (g_pGameWnd) g_pGameWnd->InvalidateAndUpdate(&rect, 0);
    }
    // All three outputs are written even without a window, so callers may pass uninitialised
    // variables, but none of the pointers may be null.
    void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) override {
        *left = g_pGameWnd ? g_pGameWnd->mouse.leftHeld : 0;
        *right = g_pGameWnd ? g_pGameWnd->mouse.rightHeld : 0;
        *middle = g_pGameWnd ? g_pGameWnd->mouse.middleHeld : 0;
    }
    uint8_t GetMenuAllowed() override { return g_pGameWnd ? g_pGameWnd->ui.rightClickMenuAllowed : 0; }
    void SetMenuAllowed(uint8_t allowed) override {
        if (g_pGameWnd) g_pGameWnd->ui.rightClickMenuAllowed = allowed;
    }
    int GetMessageWindowState() override { return g_pGameWnd ? g_pGameWnd->GetMessageWindowState() : 0; }
    // The cursor set reports a slot while the screens work with cursor numbers. Adding
    // kFirstNumber turns one into the other, so the result can later be given back to
    // SetCursorShape to bring the same cursor back.
    int GetCursorShape() override {
        CCursorSet* cursors = g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr;
        return cursors ? cursors->GetShownSlot() + CCursorSet::kFirstNumber : kArrowCursor;
    }
    void SetCursorShape(int number) override {
        if (CCursorSet* cursors = g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr) cursors->Select(number);
    }
    // Read straight from the saved system data, so it answers the same with or without a main
    // window.
    int GetEffectSpeed() override { return theSystemData.block.effectSpeed; }
    // The main window sets the channel manager's effect mute from the player's
    // sound-effect switch, so the switch tells whether effects are muted.
    bool AreEffectsMuted() override { return theApp.seOn == 0; }
    // FadeBlit's crossfade into the screens' picture runs frame by frame in the
    // VRAM manager; without that picture (or with the display off) the screen
    // draws the picture at once itself.
    bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                   uint32_t durationMs) override {
        CVramManager* vram = GetVram();
        if (!surface || !vram || !vram->displayOn || !vram->GetSnapshotSurface()) return false;
        // CrossfadeRect takes a signed duration. Without the limit, 3000000000 ms would turn into
        // -1294967296; with it, the value becomes 2147483647.
        const int32_t duration = int32_t(std::min<uint32_t>(durationMs, INT32_MAX));
        vram->CrossfadeRect(surface, sx, sy, w, h, dx, dy, duration);
        // True means the fade has been handed over, not that it has finished, so the caller must
        // not draw the picture itself.
        return true;
    }
    // Without a window the text still reaches the player, through the application's own message
    // box.
    void ShowWindowMessage(const char* textCp932) override {
        if (g_pGameWnd)
            g_pGameWnd->MessageBoxTitled(textCp932, plat::MB_OK);
        else
            ShowAppMessage(textCp932);
    }
    void ShowAppMessage(const char* textCp932) override {
        plat::MessageBox(textCp932, theApp.title, plat::MB_OK);
    }
    GameAppSettings& Settings() override { return theApp; }

private:
    // The cursor number reported when there is no cursor set to ask.
    static constexpr int kArrowCursor = -2;
};

// ---- every message window --------------------------------------------------------------

// What every screen needs comes from the screens' host; no interpreter, nothing to
// send to and nothing to capture without a main window.
class CGameWndMsgHost final : public CMsgWndHost {
public:
    // This block of plain forwards keeps both hosts answering alike: a fallback changed in
    // CGameWndScreenHost takes effect for the message windows too, with no edit here.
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
    GameAppSettings& Settings() override { return Base().Settings(); }

    // Callers all get the same object, and a call changes the interpreter behind references handed
    // out earlier. A kept reference holds the old pointer until the next call, so ask again rather
    // than storing it across the window's shutdown.
    CMsgWndScript& Script() override {
        // The interpreter comes and goes with the main window: looked up on each use.
        script.Bind(g_pGameWnd ? g_pGameWnd->GetVm() : nullptr);
        return script;
    }
    CSystemDataFile& SystemData() override { return theSystemData; }
    uint32_t GetGameClock() override { return theApp.GameClock(); }
    // GetCursorPos gives screen coordinates, and ScreenToClient then rewrites the same point in
    // place, so the order of the two calls matters.
    plat::POINT GetCursorClientPos() override {
        plat::POINT point{};
        plat::GetCursorPos(&point);
        plat::ScreenToClient(&point);
        return point;
    }
    // Sent rather than posted: by the usual Win32 meaning, the command has been handled by the
    // time this returns, so the calling message window may find the game's state changed.
    void SendCommand(uint32_t id) override {
        if (g_pGameWnd) g_pGameWnd->SendMessage(plat::WM_COMMAND, id, 0);
    }
    void OpenMenuScreen() override {
        if (g_pGameWnd) g_pGameWnd->OpenMenuScreen();
    }
    void CaptureMouse() override {
        if (g_pGameWnd) g_pGameWnd->SetCapture();
    }
    // Releasing needs no window object, so a capture can still be given up after the main window
    // has gone.
    void ReleaseMouse() override { plat::Window::ReleaseCapture(); }

private:
    static CSysScreenHost& Base() { return MainWindowScreenHost(); }
    CVmMsgWndScript script;
};

// ---- the typing engine -------------------------------------------------------------------

class CGameWndTextHost final : public CMsgWndTextHost {
public:
    bool IsScreenActive() override { return g_pGameWnd != nullptr && g_pGameWnd->IsScreenActive(); }
    // The key's down state is the sign bit of a 16-bit result, hence the test for a negative
    // value. The low toggle bit leaves the number positive, so a toggled key that is up doesn't
    // count as down.
    bool IsCtrlDown() override { return plat::GetKeyState(plat::VK_CONTROL) < 0; }
    // The asynchronous form reads the button as it is now, while GetKeyState follows the messages
    // already taken from the queue. A release is therefore seen even before its message is
    // processed.
    bool IsLeftButtonDown() override { return plat::GetAsyncKeyState(plat::VK_LBUTTON) < 0; }

    void SetCursorOverride(int number) override {
        if (CCursorSet* c = Cursors()) c->SetOverride(number);
    }
    void RestoreCursor() override {
        if (CCursorSet* c = Cursors()) c->Restore();
    }
    void ShowDefaultCursor() override {
        if (CCursorSet* c = Cursors()) c->ShowDefault();
    }

    // With no sound manager the sound counts as finished, so a caller waiting for its end isn't
    // held up.
    bool IsWaitSoundPlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsWaitSoundPlaying();
    }
    bool IsVoicePlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsPlaying(sound_channel::kVoice);
    }

    bool IsKeyboardClick() override { return g_pGameWnd != nullptr && g_pGameWnd->mouse.keyClick != 0; }
    void ClickAdvance() override {
        if (g_pGameWnd) g_pGameWnd->ClickAdvance();
    }

    // AnimPlayer returns a reference, so the pointer is null just when there is no VRAM manager.
    // The player belongs to that manager and is valid no longer than it.
    CGadAnimPlayer* GetAnimPlayer() override {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        return vram ? &vram->AnimPlayer() : nullptr;
    }

private:
    static CCursorSet* Cursors() { return g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr; }
    // The channel manager is reached through the sound-effect manager, and either of them may be
    // missing.
    static CDSoundMgr* DSound() {
        CSoundEffectMgr* se = g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr;
        return se ? se->GetDSoundMgr() : nullptr;
    }
};

// ---- the screen manager -------------------------------------------------------------------

class CGameWndScreenMgrHost final : public CSysScreenMgrHost {
public:
    // The same object that the message windows' host forwards to, so screens and message windows
    // get matching answers.
    CSysScreenHost& ScreenHost() override { return MainWindowScreenHost(); }
    CSurface* CaptureScreen() override {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        return vram ? vram->CaptureScreen() : nullptr;
    }
    plat::POINT CursorClientPos() override {
        plat::POINT point{};
        plat::GetCursorPos(&point);
        plat::ScreenToClient(&point);
        return point;
    }
    // Posted, so the key is handled later from the message queue and not inside this call. The
    // last argument is 0, so the message carries no repeat count or scan code.
    void PostKey(bool down, uint32_t vk) override {
        if (g_pGameWnd) g_pGameWnd->PostMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, vk, 0);
    }
    void ClickAdvance() override {
        if (g_pGameWnd) g_pGameWnd->ClickAdvance();
    }
    bool LoadAllThumbnails() override { return g_pGameWnd != nullptr && g_pGameWnd->LoadAllThumbnails(); }
    // Hands control back from the screens to the game. The point is used twice, for the mouse
    // message and for the message windows, and has to be in client coordinates, as WM_MOUSEMOVE
    // expects.
    void ScreensDrained(plat::POINT point) override {
        if (!g_pGameWnd) return;
        // Clicks gathered so far are dropped before the message windows are activated, so that
        // input left over from the screens isn't taken as a click on the text.
        if (CScriptVM* vm = g_pGameWnd->GetVm()) vm->ClearClickInputs();
        // WM_MOUSEMOVE carries x in the low 16 bits and y in the high 16. For (100, 50) this gives
        // 50 x 65536 + 100 = 3276900. The masks keep a negative x from spilling into y: -1 becomes
        // 0xFFFF. As the message is posted, it is handled after the steps below.
        g_pGameWnd->PostMessage(
            plat::WM_MOUSEMOVE, 0,
            plat::LPARAM((uint32_t(point.y) & 0xFFFF) << 16 | (uint32_t(point.x) & 0xFFFF)));
        g_pGameWnd->ActivateMessageWindows(point);
        // The repaint comes last, so it shows the message windows in their new state.
        g_pGameWnd->InvalidateAndUpdate(nullptr, 0);
    }
    CDSoundMgr* Channels() override {
        CSoundEffectMgr* se = g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr;
        return se ? se->GetDSoundMgr() : nullptr;
    }
    // Blocks the calling thread for a fixed 300 ms, whether or not a sound is playing. With no
    // channel manager nothing can be heard, so the wait is skipped.
    void WaitForClickSound() override {
        if (Channels()) plat::SleepMs(kClickSoundMs);
    }
    void WithdrawQuickSaveLoad() override {
        // The chained assignment clears both permissions; nothing here remembers their earlier
        // values for putting them back.
        if (g_pGameWnd) g_pGameWnd->ui.loadAllowed = g_pGameWnd->ui.saveAllowed = 0;
    }

private:
    static constexpr uint32_t kClickSoundMs = 300;
};

}  // namespace

// The host is built on the first call and lives until the program exits, so the reference stays
// valid and start-up order between source files doesn't matter. The other three functions work the
// same way.
CSysScreenMgrHost& MainWindowScreenMgrHost() {
    static CGameWndScreenMgrHost host;
    return host;
}

CSysScreenHost& MainWindowScreenHost() {
    static CGameWndScreenHost host;
    return host;
}

// This host carries the interpreter view, so all message windows using it share one binding.
CMsgWndHost& MainWindowMsgWndHost() {
    static CGameWndMsgHost host;
    return host;
}

CMsgWndTextHost& MainWindowTextHost() {
    static CGameWndTextHost host;
    return host;
}
