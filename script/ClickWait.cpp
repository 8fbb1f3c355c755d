// The click wait of CLK: four wait states polled once per idle pass until a
// click, the Return key, joystick button 1, the voice's end, the auto-advance
// timer or a skip ends them. While the message windows are hidden nothing ends a
// wait: the player is looking at the picture.
#include "script/ClickWait.h"

#include "graphics/VramManager.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"

namespace {

enum ClickCursor { kManualCursor = 0, kAutoCursor = 1, kSkipCursor = 2 };
constexpr uint32_t kJoystickButton1 = 1u << 4;
constexpr uint32_t kAutoStepMs = 20;

bool HeldNow(int vk) { return (plat::GetAsyncKeyState(vk) & 0x8000) != 0; }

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

bool CScriptVM::VoiceOnlyMode() const {
    const GameAppSettings& settings = Settings();
    return settings.voiceOn && !settings.textShown;
}

void CScriptVM::ResetClickInputs() {
    click_.mouseInput = click_.returnInput = click_.joystickInput = 0;
    // Presses made before now must not count.
    plat::GetAsyncKeyState(plat::VK_LBUTTON);
    plat::GetAsyncKeyState(plat::VK_RBUTTON);
    plat::GetAsyncKeyState(plat::VK_RETURN);
    click_.mouseInput = click_.returnInput = click_.joystickInput = 0;
}

bool CScriptVM::TestClickRelease() {
    bool click = Released(click_.mouseInput, host_->LeftButtonHeld());
    // A Return pressed while Alt is down is the window-mode key, not a click.
    const bool returnHeld = HeldNow(plat::VK_RETURN);
    if (returnHeld && click_.returnInput == 0 && HeldNow(plat::VK_MENU)) click_.returnInput = 2;
    if (returnHeld) {
        if (click_.returnInput == 0) click_.returnInput = 1;
    } else {
        click = click || click_.returnInput == 1;
        click_.returnInput = 0;
    }
    click = Released(click_.joystickInput, (plat::GetJoystickBits() & kJoystickButton1) != 0) || click;
    if (click) click_.mouseInput = click_.returnInput = click_.joystickInput = 0;
    return click;
}

bool CScriptVM::ShouldSkipWait() const { return GetSkipModeBits() == 3 || IsSkipping(false); }

uint32_t CScriptVM::AutoWaitDuration(int32_t pageChars, uint32_t speed) {
    if (speed == 0) return 0;
    const uint32_t chars = pageChars > 0 ? uint32_t(pageChars) : 0;
    return ((chars / 2) * speed + 1) * kAutoStepMs;
}

void CScriptVM::StartAutoTimer(uint32_t now) {
    click_.autoStart = now;
    int32_t pageChars = 0;
    if (CVramManager* vram = Vram()) pageChars = vram->WndGetPageCharCount();
    waitDeadline_ = now + AutoWaitDuration(pageChars, SaveFile().block.autoSpeed);
}

void CScriptVM::EndClickWait() {
    click_.skipClickRequest = 0;
    // PPF and SVF grant these again once the story allows it.
    host_->WithdrawMenuAndSave();
    EndOp();
}

void CScriptVM::EnterAutoOrVoiceWait(uint32_t now) {
    host_->SelectCursor(click_.cursors[kAutoCursor]);
    if (sound_.voiceState == 0) {
        StartAutoTimer(now);
        waitState_ = kWaitAuto;
    } else {
        waitState_ = kWaitVoice;
    }
    click_.releasePending = 1;
}

void CScriptVM::StartClickWait(uint8_t mode) {
    ReadValue();  // read and not used
    ResetClickInputs();
    if (click_.skipClickRequest) {
        Settings().backlogRecording = 1;
        ResetClickInputs();
        EndClickWait();
        return;
    }
    if (mode == 0) {
        // The click-only wait: neither skip nor auto mode ends it.
        host_->SelectCursor(click_.cursors[kManualCursor]);
        waitState_ = kWaitClickOnly;
        return;
    }
    Settings().backlogRecording = 1;
    if (ShouldSkipWait()) {
        host_->SelectCursor(click_.cursors[kSkipCursor]);
        EndClickWait();
        return;
    }
    if (autoMode_) {
        EnterAutoOrVoiceWait(passTime_);
        return;
    }
    host_->SelectCursor(click_.cursors[kManualCursor]);
    waitState_ = VoiceOnlyMode() && sound_.voiceState != 0 ? kWaitVoice : kWaitClick;
    click_.releasePending = 1;
}

void CScriptVM::RequestSkipClick() {
    if ((waitState_ >= kWaitClickOnly && waitState_ <= kWaitClick) || waitState_ == 0x8D) {
        EndOp();
    } else {
        click_.skipClickRequest = 1;
    }
}

bool CScriptVM::PollClickAfterRelease() {
    if (!click_.releasePending) return TestClickRelease();
    if (!host_->LeftButtonHeld()) {
        click_.mouseInput = 0;
        click_.releasePending = 0;
    }
    return false;
}

// Called for all four wait states; the click wait (-10) is polled here itself.
int CScriptVM::PollClickWait() {
    if (host_->MessageWindowsHidden()) {
        ResetClickInputs();
        return 0;
    }
    switch (waitState_) {
        case kWaitVoice: return PollVoiceWait() ? 1 : 0;
        case kWaitAuto: return PollAutoWait(passTime_) ? 1 : 0;
        case kWaitClickOnly: return PollClickOnlyWait() ? 1 : 0;
        default: break;
    }
    if (ShouldSkipWait()) {
        host_->SelectCursor(click_.cursors[kSkipCursor]);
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
        host_->SelectCursor(click_.cursors[kManualCursor]);
        waitState_ = kWaitClick;
        click_.releasePending = 1;
    }
    if (ShouldSkipWait()) {
        host_->SelectCursor(click_.cursors[kSkipCursor]);
        EndClickWait();
        return true;
    }
    if (PollClickAfterRelease()) {
        EndClickWait();
        return true;
    }
    CDSoundMgr* channels = Channels();
    if (sound_.voiceState == 0 || channels == nullptr) {
        EndClickWait();
        return true;
    }
    if (!channels->IsPlaying(sound_channel::kVoice)) {
        SetChannelState(sound_channel::kVoice, 1);
        EndClickWait();
        return true;
    }
    return false;
}

bool CScriptVM::PollAutoWait(uint32_t now) {
    if (!autoMode_) {
        host_->SelectCursor(click_.cursors[kManualCursor]);
        waitState_ = kWaitClick;
        click_.releasePending = 1;
    }
    if (ShouldSkipWait()) {
        host_->SelectCursor(click_.cursors[kSkipCursor]);
        EndClickWait();
        return true;
    }
    if (!click_.releasePending) {
        if (TestClickRelease() || plat::TimeDiff(now, waitDeadline_) >= 0) {
            EndClickWait();
            return true;
        }
    } else if (!host_->LeftButtonHeld()) {
        // The wait runs its whole length again from the release.
        waitDeadline_ = waitDeadline_ - click_.autoStart + now;
        click_.autoStart = now;
        click_.mouseInput = 0;
        click_.releasePending = 0;
    }
    return false;
}

bool CScriptVM::PollClickOnlyWait() {
    if (!TestClickRelease()) return false;
    EndClickWait();
    return true;
}
