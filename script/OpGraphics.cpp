// Graphics and animation opcodes: slots, display, fills, picture loads, copies,
// transitions, text into pictures, scroll views, quakes and the GAD animations.
// Each handler reads its operands in order and hands them to the virtual VRAM.
#include <algorithm>
#include <cstdio>

#include "graphics/VramManager.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/GraphicsText.h"
#include "script/SaveSlots.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"

namespace {

constexpr uint8_t kMusicFromCd = 4;

// x + width of script values, kept in 32 bits without wrapping.
int32_t End(int32_t start, int32_t extent) {
    return int32_t(std::clamp<int64_t>(int64_t(start) + extent, INT32_MIN, INT32_MAX));
}

plat::RECT SpanRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return plat::RECT{x, y, End(x, w), End(y, h)};
}

// Ctrl or Shift held: a running effect ends on its final picture.
bool SkipKeyHeld() {
    return plat::GetAsyncKeyState(plat::VK_CONTROL) < 0 || plat::GetAsyncKeyState(plat::VK_SHIFT) < 0;
}

// A music fade that cannot move on (its window does not update) is not waited for
// beyond its own length and this margin.
constexpr uint32_t kMusicFadeMarginMs = 2000;

}  // namespace

// ---- slots and display ----------------------------------------------------------------

OpResult CScriptVM::OpVSET() {
    const int slot = ReadValue(), width = ReadValue(), height = ReadValue();
    CVramManager* vram = Vram();
    if (vram && !vram->SetupSlot(slot, width, height)) Fatal(plat::Sjis(res::kVramSetupFailed), plat::MB_OK);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGN() {
    const int slot = ReadValue(), x = ReadValue(), y = ReadValue();
    if (CVramManager* vram = Vram()) vram->DisplaySlot(slot, x, y);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGF() {
    if (CVramManager* vram = Vram()) vram->DisplayOff();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGC() {
    const int slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    if (CVramManager* vram = Vram()) vram->ClearSlot(slot, r, g, b);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGB() {
    const int slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    const bool remask = ReadByte() != 0;
    const int x = ReadValue(), y = ReadValue(), w = ReadValue(), h = ReadValue();
    if (CVramManager* vram = Vram()) vram->FillRect(slot, r, g, b, x, y, w, h, remask);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGL() {
    const int slot = ReadValue();
    const std::string name = ReadLongName();
    CVramManager* vram = Vram();
    if (vram && !vram->LoadImageToSlot(slot, name.c_str())) {
        char text[320];
        std::snprintf(text, sizeof text, plat::Sjis(res::kImageLoadFailed).c_str(), name.c_str());
        ShowMessage(text, plat::MB_OK);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSGL() {
    const int saveSlot = ReadValue(), vramSlot = ReadValue(), x = ReadValue(), y = ReadValue();
    CVramManager* vram = Vram();
    if (vram && saveSlot >= 0 && saveSlot < save_record::kSlotCount &&
        SaveFile().directory[saveSlot].offset != 0)
        vram->LoadSaveThumbnailToSlot(saveSlot, vramSlot, x, y);
    EndOp();
    return OpResult::Next;
}

// ---- fades ------------------------------------------------------------------------------

OpResult CScriptVM::OpGI() {
    const int duration = ReadValue(), slot = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    CVramManager* vram = Vram();
    if (vram && duration != 0) {
        vram->ColourFade(duration, slot, r, g, b);
        AwaitEffect();
        return OpResult::Next;
    }
    if (vram) vram->ClearSlot(slot, r, g, b);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGO() {
    const int duration = ReadValue();
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    const bool withMusic = ReadByte() != 0;
    CVramManager* vram = Vram();
    if (withMusic && Settings().bgmOn) {
        if (duration != 0 && !IsSkipping(false)) {
            // The music fades while the picture does; the main window's update
            // ends the instruction once the fade is over and the music has
            // stopped, and gives the right-click menu back then.
            StartBgmFadeOut(duration);
            if (vram) vram->ColourFade(duration, -1, r, g, b);
            // The fade gives way to the skip keys as any other does.
            AwaitEffect(host_->BeginMusicFadeOutWait() ? EffectFollowUp::kWindowEnds : EffectFollowUp::kEnd);
            return OpResult::Next;
        }
        if (vram) vram->ClearSlot(vram->displayedSlot, r, g, b);
        StartBgmFadeOut(0);  // as MS does
        StopCdBgm(0);
        EndOp();
        return OpResult::Next;
    }
    if (vram && duration != 0) {
        vram->ColourFade(duration, -1, r, g, b);
        AwaitEffect();
        return OpResult::Next;
    }
    if (vram) vram->ClearSlot(vram->displayedSlot, r, g, b);
    EndOp();
    return OpResult::Next;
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
    CVramManager* vram = Vram();
    if (!vram) return;
    // The speed setting may change between transitions (the settings screen).
    vram->SetEffectSpeed(SaveFile().block.effectSpeed);
    // a6 is the duration and a7, a8 the destination for a transition.
    vram->Transition(a[0], a[1], a[2], a[3], a[4], a[6], a[7], a[5], p[0], p[1], p[2], p[3], mode - 2);
}

OpResult CScriptVM::OpGP() {
    const int mode = ReadByte();
    int a[8];
    ReadGraphicsArgs(a);
    CVramManager* vram = Vram();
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
        AwaitEffect();
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

// Whether the music is still fading the way a transition with music started it
// (1 in, 2 out). A source other than streamed music or CD has no fade to wait for.
bool CScriptVM::MusicStillFading(int direction) {
    switch (sound_.bgmSource) {
        case 1:
        case 2: {
            CDSoundMgr* ds = Channels();
            if (!ds) return false;
            return direction == 1 ? ds->IsFadingIn(sound_channel::kMusic) != 0
                                  : ds->IsFadingOut(sound_channel::kMusic) != 0;
        }
        case 4: {
            CCDAudio* cd = host_->Cd();
            return cd && cd->IsFading();
        }
        default: return false;
    }
}

void CScriptVM::AwaitEffect(EffectFollowUp followUp, int musicMs) {
    // The handler runs with the wait state holding its opcode.
    effectWait_ = EffectWait{};
    effectWait_.active = true;
    effectWait_.op = waitState_;
    effectWait_.followUp = followUp;
    effectWait_.musicMs = std::max(musicMs, 0);
    // An effect with nothing to show ends here, in the handler's own pass.
    PollEffectWait(passTime_);
}

int CScriptVM::PollEffectWait(uint32_t now) {
    // The instruction was ended or replaced by something else (a load).
    if (waitState_ != effectWait_.op) {
        effectWait_.active = false;
        return 0;
    }
    CVramManager* vram = Vram();
    if (!effectWait_.effectOver) {
        if (vram && vram->IsEffectRunning()) {
            // The window has drawn this pass's frame; a held key ends it now.
            if (SkipKeyHeld()) vram->SkipEffect();
            if (vram->IsEffectRunning()) return 0;
        }
        effectWait_.effectOver = true;
        if (effectWait_.followUp == EffectFollowUp::kWindowEnds) {
            effectWait_.active = false;
            return 0;
        }
        if (effectWait_.followUp == EffectFollowUp::kEnd) {
            effectWait_.active = false;
            EndOp();
            return 1;
        }
        if (effectWait_.followUp == EffectFollowUp::kMusicFadeOut) {
            if (CCDAudio* cd = host_->Cd()) cd->Close();
        }
        effectWait_.musicDeadline = now + uint32_t(effectWait_.musicMs) + kMusicFadeMarginMs;
    }
    // The music fade is moved on by the main window's update, pass by pass.
    const int direction = effectWait_.followUp == EffectFollowUp::kMusicFadeIn ? 1 : 2;
    if (host_->IsWindowOpen() && MusicStillFading(direction) &&
        plat::TimeDiff(now, effectWait_.musicDeadline) < 0)
        return 0;
    effectWait_.active = false;
    host_->RepaintScreen();
    EndOp();
    return 1;
}

OpResult CScriptVM::OpGPI() {
    const int mode = ReadByte();
    int a[8], p[4];
    ReadGraphicsArgs(a);
    ReadTransitionParams(mode, p);
    const bool loop = ReadValue() == 0;
    int track = ReadValue();
    if (track >= 1) {
        sound_.bgmSource = kMusicFromCd;
    } else if (!Settings().HasWaveMusicFolder()) {
        track = ParseFirstNumber(GetMusicName().c_str());
        if (track >= 1) sound_.bgmSource = kMusicFromCd;
    }
    StartBgmFadeIn(a[5], loop, track);
    RunTransition(mode, a, p);
    AwaitEffect(EffectFollowUp::kMusicFadeIn, a[5]);
    return OpResult::Next;
}

OpResult CScriptVM::OpGPO() {
    const int mode = ReadByte();
    int a[8], p[4];
    ReadGraphicsArgs(a);
    ReadTransitionParams(mode, p);
    StartBgmFadeOut(a[5]);
    RunTransition(mode, a, p);
    // After the transition the CD player is closed, then the music fade awaited.
    AwaitEffect(EffectFollowUp::kMusicFadeOut, a[5]);
    return OpResult::Next;
}

OpResult CScriptVM::OpGGE() {
    const int variant = ReadValue(), slot = ReadValue(), time = ReadValue();
    const int invert = ReadValue(), edge = ReadValue();
    const std::string mask = ReadName();
    // Shortened by the effect-speed setting, truncated toward zero.
    const int scaled = int(int64_t(100 - SaveFile().block.effectSpeed) * time / 100);
    if (CVramManager* vram = Vram()) {
        vram->RuleTransition(variant, slot, scaled, uint8_t(invert), edge, mask.c_str());
        AwaitEffect();
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGPE() {
    const int mode = ReadByte();
    const int src = ReadValue(), sx = ReadValue(), sy = ReadValue(), sw = ReadValue(), sh = ReadValue();
    const int dst = ReadValue(), dx = ReadValue(), dy = ReadValue(), dw = ReadValue(), dh = ReadValue();
    CVramManager* vram = Vram();
    if (vram && (mode == 0 || mode == 1))
        vram->ZoomCopy(mode, src, sx, sy, End(sx, sw), End(sy, sh), dst, dx, dy, End(dx, dw), End(dy, dh));
    EndOp();
    return OpResult::Next;
}

// ---- text into pictures --------------------------------------------------------------------

OpResult CScriptVM::OpGPB() {
    const int height = ReadValue();
    if (CVramManager* vram = Vram()) vram->SetFontHeight(height);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGPJ() {
    const uint8_t style = ReadByte();
    if (CVramManager* vram = Vram()) vram->SetFontStyle(style & 1, (style >> 1) & 1);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPR() {
    const int slot = ReadValue(), x = ReadValue(), y = ReadValue();
    // The rest of the instruction is the text (L - 14 bytes, or L - 15 with the
    // two-byte length), never more than the code holds.
    const int32_t length = int32_t(instrEnd_ > pc_ ? instrEnd_ - pc_ : 0);
    if (CVramManager* vram = Vram())
        vram->DrawTextToSlot(slot, x, y, code_.data() + pc_, length,
                             [this](int32_t i) { return vars_->Get(i); });
    EndOp();
    return OpResult::Next;
}

// ---- scroll view and quake -------------------------------------------------------------------

OpResult CScriptVM::OpGSCRL() {
    const uint8_t mode = ReadByte();
    const int slot = ReadValue();
    int v[4];
    for (int& value : v) value = ReadValue();
    const plat::RECT bounds = SpanRect(v[0], v[1], v[2], v[3]);
    for (int& value : v) value = ReadValue();
    const plat::RECT view = SpanRect(v[0], v[1], v[2], v[3]);
    const plat::POINT start{ReadValue(), ReadValue()};
    const plat::POINT end{ReadValue(), ReadValue()};
    // Ctrl or Shift held as it starts: a timed view reaches its end at the next pass.
    const int value = ReadValue() & 0xFFFF;
    const int duration = SkipKeyHeld() ? 1 : value;
    CVramManager* vram = Vram();
    if (vram && vram->StartScrollView(mode, slot, bounds, view, start, end, duration)) {
        AwaitEffect();
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGV() {
    const int count = ReadValue(), dx = ReadValue(), dy = ReadValue(), duration = ReadValue();
    CVramManager* vram = Vram();
    if (vram && vram->StartQuake(count, dx, dy, duration)) {
        AwaitEffect();
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

// ---- GAD animations ------------------------------------------------------------------------------

OpResult CScriptVM::OpGASTART() {
    const uint8_t mode = ReadByte();
    const int first = ReadValue(), last = ReadValue();
    if (CVramManager* vram = Vram()) {
        if (mode == 0)
            vram->AnimPlayer().StartRange(first, last);
        else
            vram->AnimPlayer().ResumeRange(first, last);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGASTOP() {
    const uint8_t keep = ReadByte();
    const int first = ReadValue(), last = ReadValue();
    if (CVramManager* vram = Vram()) vram->AnimPlayer().StopRange(keep, first, last);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGAL() {
    const int slot = ReadValue();
    const uint8_t loop = ReadByte();
    if (CVramManager* vram = Vram()) vram->AnimPlayer().SetLoop(slot, loop);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGAOPEN() {
    const int slot = ReadValue();
    const std::string name = ReadName();
    if (CVramManager* vram = Vram()) vram->OpenAnimation(slot, name.c_str());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGASET() {
    const int slot = ReadValue(), definition = ReadValue(), startFrame = ReadValue(), variable = ReadValue();
    if (CVramManager* vram = Vram()) vram->AnimPlayer().LoadSlot(slot, definition, startFrame, variable);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGAPOS() {
    const int slot = ReadValue();
    const uint16_t x = ReadWord(), y = ReadWord();
    if (CVramManager* vram = Vram()) vram->AnimPlayer().SetSlotPos(slot, x, y);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGACLOSE() {
    if (CVramManager* vram = Vram()) vram->AnimPlayer().CloseGad();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpGADELETE() {
    const int slot = ReadValue();
    if (CVramManager* vram = Vram()) vram->DeleteAnimation(slot);
    EndOp();
    return OpResult::Next;
}
