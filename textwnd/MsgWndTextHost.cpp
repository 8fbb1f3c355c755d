/*
 * Answers the message windows' questions about keys, cursor, sound and animation from the main
 * game window. Each call reads g_pGameWnd anew and keeps nothing, so the one shared host can be
 * handed out before that window exists; until then window-based questions get false or null and
 * requests do nothing.
 */
#include "textwnd/MsgWndTextHost.h"

#include "game/CursorSet.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "platform/Types.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

namespace {

class MainWindowText final : public CMsgWndTextHost {
public:
    bool IsScreenActive() override { return g_pGameWnd != nullptr && g_pGameWnd->IsScreenActive(); }
    // A negative result carries the key-down bit in its sign, as with the Win32 calls of these
    // names.
    bool IsCtrlDown() override { return plat::GetKeyState(plat::VK_CONTROL) < 0; }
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

    bool IsWaitSoundPlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsWaitSoundPlaying();
    }
    bool IsVoicePlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsPlaying(CScriptVM::kVoiceChannel);
    }

    bool IsKeyboardClick() override { return g_pGameWnd != nullptr && g_pGameWnd->keyClick != 0; }
    void ClickAdvance() override {
        if (g_pGameWnd) g_pGameWnd->ClickAdvance();
    }

    CGadAnimPlayer* GetAnimPlayer() override {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        // The player belongs to the VRAM manager, so the caller must not delete it.
        return vram ? &vram->AnimPlayer() : nullptr;
    }

private:
    static CCursorSet* Cursors() { return g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr; }
    static CDSoundMgr* DSound() {
        // Either manager may be missing; the null then makes both playing tests above answer
        // false.
        CSoundEffectMgr* se = g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr;
        return se ? se->GetDSoundMgr() : nullptr;
    }
};

}  // namespace

CMsgWndTextHost& MainWindowTextHost() {
    // Built on the first call and kept until the program ends, so the reference may be stored.
    static MainWindowText host;
    return host;
}
