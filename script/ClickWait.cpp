// The click wait of CLK: four wait states polled once per idle pass until a
// click, the Return key, joystick button 1, the voice's end, the auto-advance
// timer or a skip ends them. While the message windows are hidden nothing ends a
// wait: the player is looking at the picture.
#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/SystemDataFile.h"
#include "graphics/VramManager.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

namespace {

enum ClickCursor { kManualCursor = 0, kAutoCursor = 1, kSkipCursor = 2 };
constexpr uint32_t kJoystickButton1 = 1u << 4;
constexpr uint32_t kAutoStepMs = 20;

bool MessageWindowsHidden() { return g_pGameWnd != nullptr && g_pGameWnd->GetMessageWindowState() == 2; }

bool LeftButtonHeld() { return g_pGameWnd != nullptr && g_pGameWnd->mouse.leftHeld != 0; }

bool HeldNow(int vk) { return (plat::GetAsyncKeyState(vk) & 0x8000) != 0; }

CDSoundMgr* SoundChannels() {
    if (g_pGameWnd == nullptr || g_pGameWnd->GetSoundMgr() == nullptr) return nullptr;
    return g_pGameWnd->GetSoundMgr()->GetDSoundMgr();
}

bool VoiceOnlyMode() { return theApp.voiceOn && !theApp.textShown; }

// One source of the click test: true on the release that follows a press.
bool Released(uint16_t& state, bool held) {
    if (held) {
        if (state == 0) state = 1;
        return false;
    }
    const bool click = state == 1;
    state = 0;
    return click;
}

}  // namespace

void CScriptVM::SetCursorShape(int32_t number) {
    if (g_pGameWnd != nullptr && g_pGameWnd->GetCursors() != nullptr) g_pGameWnd->GetCursors()->Select(number);
}

void CScriptVM::ResetClickInputs() {
    mouseInput_ = returnInput_ = joystickInput_ = 0;
    // Presses made before now must not count.
    plat::GetAsyncKeyState(plat::VK_LBUTTON);
    plat::GetAsyncKeyState(plat::VK_RBUTTON);
    plat::GetAsyncKeyState(plat::VK_RETURN);
    mouseInput_ = returnInput_ = joystickInput_ = 0;
}

bool CScriptVM::TestClickRelease() {
    bool click = Released(mouseInput_, LeftButtonHeld());
    // A Return pressed while Alt is down is the window-mode key, not a click.
    const bool returnHeld = HeldNow(plat::VK_RETURN);
    if (returnHeld && returnInput_ == 0 && HeldNow(plat::VK_MENU)) returnInput_ = 2;
    if (returnHeld) {
        if (returnInput_ == 0) returnInput_ = 1;
    } else {
        click = click || returnInput_ == 1;
        returnInput_ = 0;
    }
    click = Released(joystickInput_, (plat::GetJoystickBits() & kJoystickButton1) != 0) || click;
    if (click) mouseInput_ = returnInput_ = joystickInput_ = 0;
    return click;
}

bool CScriptVM::ShouldSkipWait() const { return GetSkipModeBits() == 3 || IsSkipping(false); }

uint32_t CScriptVM::AutoWaitDuration(int32_t pageChars, uint32_t speed) {
    if (speed == 0) return 0;
    const uint32_t chars = pageChars > 0 ? uint32_t(pageChars) : 0;
    return ((chars / 2) * speed + 1) * kAutoStepMs;
}

void CScriptVM::StartAutoTimer(uint32_t now) {
    autoStart_ = now;
    int32_t pageChars = 0;
    if (g_pGameWnd != nullptr && g_pGameWnd->GetVram() != nullptr)
        pageChars = g_pGameWnd->GetVram()->WndGetPageCharCount();
    waitDeadline_ = now + AutoWaitDuration(pageChars, theSystemData.block.autoSpeed);
}

void CScriptVM::EndClickWait() {
    skipClickRequest_ = 0;
    // PPF and SVF grant these again once the story allows it.
    if (g_pGameWnd != nullptr) {
        g_pGameWnd->ui.rightClickMenuAllowed = 0;
        g_pGameWnd->ui.saveAllowed = 0;
    }
    EndOp();
}

void CScriptVM::EnterAutoOrVoiceWait(uint32_t now) {
    SetCursorShape(clickCursor_[kAutoCursor]);
    if (voiceState_ == 0) {
        StartAutoTimer(now);
        waitState_ = kWaitAuto;
    } else {
        waitState_ = kWaitVoice;
    }
    releasePending_ = 1;
}

void CScriptVM::StartClickWait(uint8_t mode) {
    ReadValue();  // read and not used
    ResetClickInputs();
    if (skipClickRequest_) {
        theApp.backlogRecording = 1;
        ResetClickInputs();
        EndClickWait();
        return;
    }
    if (mode == 0) {
        // The click-only wait: neither skip nor auto mode ends it.
        SetCursorShape(clickCursor_[kManualCursor]);
        waitState_ = kWaitClickOnly;
        return;
    }
    theApp.backlogRecording = 1;
    if (ShouldSkipWait()) {
        SetCursorShape(clickCursor_[kSkipCursor]);
        EndClickWait();
        return;
    }
    if (autoMode_) {
        EnterAutoOrVoiceWait(passTime_);
        return;
    }
    SetCursorShape(clickCursor_[kManualCursor]);
    waitState_ = VoiceOnlyMode() && voiceState_ != 0 ? kWaitVoice : kWaitClick;
    releasePending_ = 1;
}

void CScriptVM::RequestSkipClick() {
    if ((waitState_ >= kWaitClickOnly && waitState_ <= kWaitClick) || waitState_ == 0x8D) {
        EndOp();
    } else {
        skipClickRequest_ = 1;
    }
}

bool CScriptVM::PollClickAfterRelease() {
    if (!releasePending_) return TestClickRelease();
    if (!LeftButtonHeld()) {
        mouseInput_ = 0;
        releasePending_ = 0;
    }
    return false;
}

// Called for all four wait states; the click wait (-10) is polled here itself.
int CScriptVM::PollClickWait() {
    if (MessageWindowsHidden()) {
        ResetClickInputs();
        return 0;
    }
    switch (waitState_) {
        case kWaitVoice:
            return PollVoiceWait() ? 1 : 0;
        case kWaitAuto:
            return PollAutoWait(passTime_) ? 1 : 0;
        case kWaitClickOnly:
            return PollClickOnlyWait() ? 1 : 0;
        default:
            break;
    }
    if (ShouldSkipWait()) {
        SetCursorShape(clickCursor_[kSkipCursor]);
        EndClickWait();
        return 1;
    }
    if (autoMode_) {
        EnterAutoOrVoiceWait(passTime_);
        return 0;
    }
    if (PollClickAfterRelease()) {
        EndClickWait();
        return 1;
    }
    return 0;
}

bool CScriptVM::PollVoiceWait() {
    if (!VoiceOnlyMode() && !autoMode_) {
        SetCursorShape(clickCursor_[kManualCursor]);
        waitState_ = kWaitClick;
        releasePending_ = 1;
    }
    if (ShouldSkipWait()) {
        SetCursorShape(clickCursor_[kSkipCursor]);
        EndClickWait();
        return true;
    }
    if (PollClickAfterRelease()) {
        EndClickWait();
        return true;
    }
    CDSoundMgr* channels = SoundChannels();
    if (voiceState_ == 0 || channels == nullptr) {
        EndClickWait();
        return true;
    }
    if (!channels->IsPlaying(kVoiceChannel)) {
        SetChannelState(kVoiceChannel, 1);
        EndClickWait();
        return true;
    }
    return false;
}

bool CScriptVM::PollAutoWait(uint32_t now) {
    if (!autoMode_) {
        SetCursorShape(clickCursor_[kManualCursor]);
        waitState_ = kWaitClick;
        releasePending_ = 1;
    }
    if (ShouldSkipWait()) {
        SetCursorShape(clickCursor_[kSkipCursor]);
        EndClickWait();
        return true;
    }
    if (!releasePending_) {
        if (TestClickRelease() || plat::TimeDiff(now, waitDeadline_) >= 0) {
            EndClickWait();
            return true;
        }
    } else if (!LeftButtonHeld()) {
        // The wait runs its whole length again from the release.
        waitDeadline_ = waitDeadline_ - autoStart_ + now;
        autoStart_ = now;
        mouseInput_ = 0;
        releasePending_ = 0;
    }
    return false;
}

bool CScriptVM::PollClickOnlyWait() {
    if (!TestClickRelease()) return false;
    EndClickWait();
    return true;
}
