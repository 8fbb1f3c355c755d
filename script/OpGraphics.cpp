// Graphics and animation opcodes: slots, display, fills, picture loads, copies,
// transitions, text into pictures, scroll views, quakes and the GAD animations.
// Each handler reads its operands in order and hands them to the virtual VRAM.
#include <algorithm>
#include <cstdio>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/SystemDataFile.h"
#include "graphics/VramManager.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/Types.h"
#include "res/GraphicsText.h"
#include "res/Sjis.h"
#include "script/GraphicsHost.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

namespace {

constexpr int kMusicChannel = 33;
constexpr uint8_t kMusicFromCd = 4;
constexpr int kSaveSlots = 60;
constexpr plat::RECT kWholeWindow{0, 0, CVramManager::kScreenWidth, CVramManager::kScreenHeight};

// x + width of script values, kept in 32 bits without wrapping.
int32_t End(int32_t start, int32_t extent) {
    return int32_t(std::clamp<int64_t>(int64_t(start) + extent, INT32_MIN, INT32_MAX));
}

plat::RECT SpanRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return plat::RECT{x, y, End(x, w), End(y, h)};
}

void RepaintWholeWindow() {
    if (g_pGameWnd && !g_pGameWnd->closing) g_pGameWnd->InvalidateAndUpdate(&kWholeWindow, 0);
}

// Whether the music is still fading the way a transition with music started it
// (1 in, 2 out). A source other than streamed music or CD has no fade to wait for.
bool MusicStillFading(int source, int direction) {
    if (!g_pGameWnd) return false;
    switch (source) {
        case 1:
        case 2: {
            CSoundEffectMgr* sound = g_pGameWnd->GetSoundMgr();
            CDSoundMgr* ds = sound ? sound->GetDSoundMgr() : nullptr;
            if (!ds) return false;
            return direction == 1 ? ds->IsFadingIn(kMusicChannel) != 0 : ds->IsFadingOut(kMusicChannel) != 0;
        }
        case 4: {
            CCDAudio* cd = g_pGameWnd->GetCd();
            return cd && cd->IsFading();
        }
        default:
            return false;
    }
}

}  // namespace

// ---- slots and display ----------------------------------------------------------------

int CScriptVM::OpVSET() {
    const int slot = ReadValue(), width = ReadValue(), height = ReadValue();
    CVramManager* vram = graphics_host::Vram();
    if (vram && !vram->SetupSlot(slot, width, height)) Fatal(res::Sjis(res::kVramSetupFailed), plat::MB_OK);
    EndOp();
    return 1;
}

int CScriptVM::OpGN() {
    const int slot = ReadValue(), x = ReadValue(), y = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) vram->DisplaySlot(slot, x, y);
    EndOp();
    return 1;
}

int CScriptVM::OpGF() {
    if (CVramManager* vram = graphics_host::Vram()) vram->DisplayOff();
    EndOp();
    return 1;
}

int CScriptVM::OpGC() {
    const int slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    if (CVramManager* vram = graphics_host::Vram()) vram->ClearSlot(slot, r, g, b);
    EndOp();
    return 1;
}

int CScriptVM::OpGB() {
    const int slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    const bool remask = ReadByte() != 0;
    const int x = ReadValue(), y = ReadValue(), w = ReadValue(), h = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) vram->FillRect(slot, r, g, b, x, y, w, h, remask);
    EndOp();
    return 1;
}

int CScriptVM::OpGL() {
    const int slot = ReadValue();
    const std::string name = ReadLongName();
    CVramManager* vram = graphics_host::Vram();
    if (vram && !vram->LoadImageToSlot(slot, name.c_str())) {
        char text[320];
        std::snprintf(text, sizeof text, res::Sjis(res::kImageLoadFailed).c_str(), name.c_str());
        ShowMessage(text, plat::MB_OK);
    }
    EndOp();
    return 1;
}

int CScriptVM::OpSGL() {
    const int saveSlot = ReadValue(), vramSlot = ReadValue(), x = ReadValue(), y = ReadValue();
    CVramManager* vram = graphics_host::Vram();
    if (vram && saveSlot >= 0 && saveSlot < kSaveSlots && theSystemData.directory[saveSlot].offset != 0)
        vram->LoadSaveThumbnailToSlot(saveSlot, vramSlot, x, y);
    EndOp();
    return 1;
}

// ---- fades ------------------------------------------------------------------------------

int CScriptVM::OpGI() {
    const int duration = ReadValue(), slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    if (CVramManager* vram = graphics_host::Vram()) {
        if (duration == 0)
            vram->ClearSlot(slot, r, g, b);
        else
            vram->ColourFade(duration, slot, r, g, b);
    }
    EndOp();
    return 1;
}

int CScriptVM::OpGO() {
    const int duration = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    const bool withMusic = ReadByte() != 0;
    CVramManager* vram = graphics_host::Vram();
    if (withMusic && theApp.bgmOn) {
        if (duration != 0 && !IsSkipping(false)) {
            // The music fades while the picture does; the main window's update
            // ends the instruction once the music has stopped, and gives the
            // right-click menu back then.
            StartBgmFadeOut(duration);
            if (vram) vram->ColourFade(duration, -1, r, g, b);
            if (g_pGameWnd) {
                g_pGameWnd->savedRightClickMenu = g_pGameWnd->rightClickMenuAllowed;
                g_pGameWnd->rightClickMenuAllowed = 0;
                g_pGameWnd->fadeOutWait = 1;
                return 1;
            }
            EndOp();  // no window to wait with
            return 1;
        }
        if (vram) vram->ClearSlot(vram->displayedSlot, r, g, b);
        StartBgmFadeOut(0);  // as MS does
        StopCdBgm(0);
        EndOp();
        return 1;
    }
    if (vram) {
        if (duration == 0)
            vram->ClearSlot(vram->displayedSlot, r, g, b);
        else
            vram->ColourFade(duration, -1, r, g, b);
    }
    EndOp();
    return 1;
}

// ---- copies and transitions ---------------------------------------------------------------

void CScriptVM::ReadGraphicsArgs(int values[8]) {
    for (int i = 0; i < 8; ++i) values[i] = ReadValue();
}

void CScriptVM::ReadTransitionParams(int mode, int params[4]) {
    std::fill(params, params + 4, 0);
    if (mode >= 15 && mode <= 18) {
        params[0] = ReadValue();
        params[1] = ReadValue();
    } else if (mode == 28 || mode == 29) {
        for (int i = 0; i < 4; ++i) params[i] = ReadValue();
    }
}

void CScriptVM::RunTransition(int mode, const int a[8], const int p[4]) {
    CVramManager* vram = graphics_host::Vram();
    if (!vram) return;
    // a6 is the duration and a7, a8 the destination for a transition.
    vram->Transition(a[0], a[1], a[2], a[3], a[4], a[6], a[7], a[5], p[0], p[1], p[2], p[3], mode - 2);
}

int CScriptVM::OpGP() {
    const int mode = ReadByte();
    int a[8];
    ReadGraphicsArgs(a);
    CVramManager* vram = graphics_host::Vram();
    auto copy = [&] {
        if (vram) vram->CopySlot(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    };
    auto copyTransparent = [&] {
        if (vram) vram->CopySlotTransparent(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    };
    if (mode == 0 || mode == 22 || mode == 23 || mode >= 30) {
        copy();
    } else if (mode == 1) {
        copyTransparent();
    } else if (mode == 20 || mode == 21) {
        const int alpha = ReadValue();
        if (alpha >= 255) {
            mode == 20 ? copy() : copyTransparent();
        } else if (alpha >= 1 && vram) {
            if (mode == 20)
                vram->BlendCopy(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], alpha);
            else
                vram->BlendCopyTransparent(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], alpha);
        }
    } else {
        int p[4];
        ReadTransitionParams(mode, p);
        RunTransition(mode, a, p);
    }
    EndOp();
    return 1;
}

void CScriptVM::AwaitMusicFade(int direction, int durationMs) {
    if (!g_pGameWnd) return;
    // The frames of the transition have run; the music fade is moved on by the
    // main window's update until it ends. A fade that cannot move (the window is
    // hidden, so its update does nothing) is not waited for beyond its own length
    // and a margin. The window system is only pumped here: its events wait in the
    // queue until this instruction is over, so no menu, quick save or quick load
    // runs inside it; a quit (a termination signal) ends the wait at once.
    constexpr int kMarginMs = 2000;
    const uint32_t deadline = plat::NowMs() + uint32_t(std::max(durationMs, 0)) + kMarginMs;
    while (!g_pGameWnd->closing && MusicStillFading(bgmSource_, direction) &&
           plat::TimeDiff(plat::NowMs(), deadline) < 0) {
        g_pGameWnd->Update(plat::NowMs());
        if (plat::PumpWithoutDispatch()) break;
        plat::SleepMs(5);
    }
}

int CScriptVM::OpGPI() {
    const int mode = ReadByte();
    int a[8], p[4];
    ReadGraphicsArgs(a);
    ReadTransitionParams(mode, p);
    const bool loop = ReadValue() == 0;
    int track = ReadValue();
    if (track >= 1) {
        bgmSource_ = kMusicFromCd;
    } else if (!theApp.HasWaveMusicFolder()) {
        track = ParseFirstNumber(GetMusicName().c_str());
        if (track >= 1) bgmSource_ = kMusicFromCd;
    }
    StartBgmFadeIn(a[5], loop, track);
    RunTransition(mode, a, p);
    AwaitMusicFade(1, a[5]);
    RepaintWholeWindow();
    EndOp();
    return 1;
}

int CScriptVM::OpGPO() {
    const int mode = ReadByte();
    int a[8], p[4];
    ReadGraphicsArgs(a);
    ReadTransitionParams(mode, p);
    StartBgmFadeOut(a[5]);
    RunTransition(mode, a, p);
    if (g_pGameWnd && g_pGameWnd->GetCd()) g_pGameWnd->GetCd()->Close();
    AwaitMusicFade(2, a[5]);
    RepaintWholeWindow();
    EndOp();
    return 1;
}

int CScriptVM::OpGGE() {
    const int variant = ReadValue(), slot = ReadValue(), time = ReadValue();
    const int invert = ReadValue(), edge = ReadValue();
    const std::string mask = ReadName();
    // Shortened by the effect-speed setting, truncated toward zero.
    const int scaled = int(int64_t(100 - theSystemData.block.effectSpeed) * time / 100);
    if (CVramManager* vram = graphics_host::Vram())
        vram->RuleTransition(variant, slot, scaled, uint8_t(invert), edge, mask.c_str());
    EndOp();
    return 1;
}

int CScriptVM::OpGPE() {
    const int mode = ReadByte();
    const int src = ReadValue(), sx = ReadValue(), sy = ReadValue(), sw = ReadValue(), sh = ReadValue();
    const int dst = ReadValue(), dx = ReadValue(), dy = ReadValue(), dw = ReadValue(), dh = ReadValue();
    CVramManager* vram = graphics_host::Vram();
    if (vram && (mode == 0 || mode == 1))
        vram->ZoomCopy(mode, src, sx, sy, End(sx, sw), End(sy, sh), dst, dx, dy, End(dx, dw), End(dy, dh));
    EndOp();
    return 1;
}

// ---- text into pictures --------------------------------------------------------------------

int CScriptVM::OpGPB() {
    const int height = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) vram->SetFontHeight(height);
    EndOp();
    return 1;
}

int CScriptVM::OpGPJ() {
    const uint8_t style = ReadByte();
    if (CVramManager* vram = graphics_host::Vram()) vram->SetFontStyle(style & 1, (style >> 1) & 1);
    EndOp();
    return 1;
}

int CScriptVM::OpPR() {
    const int slot = ReadValue(), x = ReadValue(), y = ReadValue();
    // The rest of the instruction is the text (L - 14 bytes, or L - 15 with the
    // two-byte length), never more than the code holds.
    const int32_t length = int32_t(instrEnd_ > pc_ ? instrEnd_ - pc_ : 0);
    if (CVramManager* vram = graphics_host::Vram())
        vram->DrawTextToSlot(slot, x, y, code_.data() + pc_, length, *vars_);
    EndOp();
    return 1;
}

// ---- scroll view and quake -------------------------------------------------------------------

int CScriptVM::OpGSCRL() {
    const uint8_t mode = ReadByte();
    const int slot = ReadValue();
    int v[4];
    for (int& value : v) value = ReadValue();
    const plat::RECT bounds = SpanRect(v[0], v[1], v[2], v[3]);
    for (int& value : v) value = ReadValue();
    const plat::RECT view = SpanRect(v[0], v[1], v[2], v[3]);
    const plat::POINT start{ReadValue(), ReadValue()};
    const plat::POINT end{ReadValue(), ReadValue()};
    const int duration = ReadValue() & 0xFFFF;
    CVramManager* vram = graphics_host::Vram();
    // While the scroll view runs its own tick ends the instruction.
    if (vram && vram->StartScrollView(mode, slot, bounds, view, start, end, duration)) return 1;
    EndOp();
    return 1;
}

int CScriptVM::OpGV() {
    const int count = ReadValue(), dx = ReadValue(), dy = ReadValue(), duration = ReadValue();
    CVramManager* vram = graphics_host::Vram();
    if (vram && vram->StartQuake(count, dx, dy, duration)) return 1;  // the quake ends it
    EndOp();
    return 1;
}

// ---- GAD animations ------------------------------------------------------------------------------

int CScriptVM::OpGASTART() {
    const uint8_t mode = ReadByte();
    const int first = ReadValue(), last = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) {
        if (mode == 0)
            vram->AnimPlayer().StartRange(first, last);
        else
            vram->AnimPlayer().ResumeRange(first, last);
    }
    EndOp();
    return 1;
}

int CScriptVM::OpGASTOP() {
    const uint8_t keep = ReadByte();
    const int first = ReadValue(), last = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) vram->AnimPlayer().StopRange(keep, first, last);
    EndOp();
    return 1;
}

int CScriptVM::OpGAL() {
    const int slot = ReadValue();
    const uint8_t loop = ReadByte();
    if (CVramManager* vram = graphics_host::Vram()) vram->AnimPlayer().SetLoop(slot, loop);
    EndOp();
    return 1;
}

int CScriptVM::OpGAOPEN() {
    const int slot = ReadValue();
    const std::string name = ReadName();
    if (CVramManager* vram = graphics_host::Vram()) vram->OpenAnimation(slot, name.c_str());
    EndOp();
    return 1;
}

int CScriptVM::OpGASET() {
    const int slot = ReadValue(), definition = ReadValue(), startFrame = ReadValue(), variable = ReadValue();
    if (CVramManager* vram = graphics_host::Vram())
        vram->AnimPlayer().LoadSlot(slot, definition, startFrame, variable);
    EndOp();
    return 1;
}

int CScriptVM::OpGAPOS() {
    const int slot = ReadValue();
    const uint16_t x = ReadWord(), y = ReadWord();
    if (CVramManager* vram = graphics_host::Vram()) vram->AnimPlayer().SetSlotPos(slot, x, y);
    EndOp();
    return 1;
}

int CScriptVM::OpGACLOSE() {
    if (CVramManager* vram = graphics_host::Vram()) vram->AnimPlayer().CloseGad();
    EndOp();
    return 1;
}

int CScriptVM::OpGADELETE() {
    const int slot = ReadValue();
    if (CVramManager* vram = graphics_host::Vram()) vram->DeleteAnimation(slot);
    EndOp();
    return 1;
}
