/*
 * Puts a question picture over a copy of the game picture and turns a click, a key or a
 * running-out deadline into one stored answer. OpenWith prepares the planes and keeps the
 * callback, and OnOpening composes everything off-screen before plane 0 changes. OnClick only
 * records the answer in result and moves state to kClosing; OnClosing then restores the picture
 * and reports. Kind 3 has no buttons, so the input and drawing methods test IsNotice before they
 * touch the button records.
 */
#include "screens/ConfirmScreen.h"

#include <algorithm>
#include <cstring>

#include "io/GameAppSettings.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgrHost.h"

namespace {

constexpr int kPlanePicture = 1, kPlaneButtons = 2, kPlaneCompose = 5, kPlaneGame = 6, kPlaneStrip = 9;
constexpr int32_t kStripWidth = 384, kStripHeight = 64;
constexpr int kLookNormal = 0, kLookHover = 1, kLookPressed = 2;

}  // namespace

const char* CConfirmScreen::PictureOf(int kind) {
    switch (kind) {
        case 2: return "tit_k.gg3";
        case 3: return "q_save.gg3";
        case 4: return "q_load.gg3";
        default: return "end_k.gg3";
    }
}

CConfirmScreen::CConfirmScreen(CSysScreenMgr& mgr) : CSysScreen(&mgr.Host().ScreenHost()), mgr(mgr) {}

void CConfirmScreen::Reset() {
    CSysScreen::Reset();
    // A screen given up before it answered never answers: no late callback and no
    // notice deadline left running.
    noticeArmed = 0;
    callback = nullptr;
}

bool CConfirmScreen::Build() {
    if (!AttachPlane(0, kPlaneSnapshot) || !LoadPlane(kPlanePicture, PictureOf(EffectiveKind())) ||
        !CreatePlane(kPlaneGame, kWidth, kHeight) || !CreatePlane(kPlaneCompose, kWidth, kHeight) ||
        !CreatePlane(kPlaneStrip, kStripWidth, kStripHeight))
        return false;
    // The notice stops here with a created mask, so its button records, focus table and buttons
    // picture are not set up.
    if (IsNotice()) return CreateHitMask();
    if (!LoadPlane(kPlaneButtons, kButtonsPicture) || !LoadHitMask(kHitMask)) return false;
    // Every direction leads from one button to the other.
    SetNavEntry(kButtonYes, 1, 1, 1, 1, 1, 1, 1, 1);
    SetNavEntry(kButtonNo, 0, 0, 0, 0, 0, 0, 0, 0);
    SetDefaultFocus(kButtonYes);
    for (int b = 0; b < 2; ++b) {
        // Each button owns three consecutive cells, normal, hover and pressed: yes gets 1, 2, 3
        // and no gets 4, 5, 6. The final -1 leaves the fourth look without a cell.
        const int32_t first = 1 + 3 * b;
        const int32_t values[12] = {kPlanePicture, kPlaneButtons, first,         kPlanePicture,
                                    kPlaneButtons, first + 1,     kPlanePicture, kPlaneButtons,
                                    first + 2,     kPlanePicture, kPlaneButtons, -1};
        buttons[size_t(b)] = ButtonImages{};
        SetButtonStateImagesEx(&buttons[size_t(b)], values);
    }
    return true;
}

bool CConfirmScreen::OpenWith(const char* text, ConfirmCallback onAnswer) {
    if (!CSysScreen::Open()) {
        Reset();
        return false;
    }
    if (!Build()) {
        Reset();
        return false;
    }
    message.fill(0);
    // A text of 255 bytes or more is dropped whole, not cut, which avoids splitting a character;
    // the fill above supplies the terminating zero.
    if (text && std::strlen(text) < 255) std::memcpy(message.data(), text, std::strlen(text));
    // Stored only after every step has succeeded, so a refused opening returns false without
    // keeping a callback.
    callback = std::move(onAnswer);
    return true;
}

void CConfirmScreen::OnOpening() {
    if (!IsNotice()) {
        for (ButtonImages& record : buttons) {
            if (!ComposeButton(kPlaneStrip, &record)) {
                Reset();
                return;
            }
        }
    }
    // Two copies are taken before anything is drawn: the question goes onto the compose plane,
    // while the game plane stays untouched for OnClosing.
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneGame, 0, 0);
    BlitImageCell(kPlaneCompose, 1, kPlanePicture, 1);
    if (!IsNotice()) {
        BlitCell(kPlaneCompose, buttons[kButtonYes].cells[kLookHover]);
        BlitCell(kPlaneCompose, buttons[kButtonNo].cells[kLookNormal]);
    }
    Blit(0, kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, 0);
    FlushDirty();
    CSysScreen::OnOpening();
    focus = kButtonYes;
    if (IsNotice()) {
        // The sum may wrap past 32 bits: with now at 4294966296 the deadline becomes 1000, and
        // OnRunning's signed difference is -1 at 999 and 0 at 1000.
        noticeDeadline = now + kNoticeMs;
        noticeArmed = 1;
    }
    state = kRunning;
}

void CConfirmScreen::OnRunning() {
    // Wrap-safe: the deadline has come when it is no longer ahead of now.
    if (noticeArmed && int32_t(now - noticeDeadline) >= 0) AutoAnswer();
}

uint32_t CConfirmScreen::WakeDelay(uint32_t now) const {
    const uint32_t base = CSysScreen::WakeDelay(now);
    // The deadline counts only when the base has no wake time of its own; one already past gives
    // 0, not a huge unsigned delay.
    if (base != kNoWake || state != kRunning || !noticeArmed) return base;
    return uint32_t(std::max(0, plat::TimeDiff(noticeDeadline, now)));
}

void CConfirmScreen::AutoAnswer() {
    // Disarmed before the click, so a later OnRunning cannot answer a second time.
    noticeArmed = 0;
    OnClick(kButtonYes);
    lastClicked = kButtonYes;
}

void CConfirmScreen::OnLButtonDown(uint32_t flags, plat::POINT point) {
    if (!IsNotice()) CSysScreen::OnLButtonDown(flags, point);
}

void CConfirmScreen::OnRButtonDown(uint32_t flags, plat::POINT point) {
    // The checks are needed here because the lines after the base call press and answer no
    // whatever the base handler did.
    if (IsNotice() || !open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    CSysScreen::OnRButtonDown(flags, point);
    DrawButtonPressed(kButtonNo, true);
    OnClick(kButtonNo);
    lastClicked = kButtonNo;
    FlushDirty();
}

void CConfirmScreen::OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (IsNotice()) return;
    keyPressed = kButtonNo;
    CSysScreen::OnEscKeyDown(vk, repeat, keyFlags);
}

void CConfirmScreen::OnEnterKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!IsNotice()) CSysScreen::OnEnterKeyDown(vk, repeat, keyFlags);
}

void CConfirmScreen::OnClick(int button) {
    if (button != kButtonYes && button != kButtonNo) return;
    result = button == kButtonYes ? 1 : 0;
    PlaySysSound(button == kButtonYes ? "TITLE01" : "TITLE02", true, Host().Settings().seLevel);
    state = kClosing;
}

void CConfirmScreen::DrawLook(int button, int look) {
    if (IsNotice() || (button != kButtonYes && button != kButtonNo)) return;
    BlitCell(0, buttons[size_t(button)].cells[size_t(look)]);
}

void CConfirmScreen::DrawButtonNormal(int button, bool) { DrawLook(button, kLookNormal); }
void CConfirmScreen::DrawButtonPressed(int button, bool) { DrawLook(button, kLookPressed); }

void CConfirmScreen::DrawButtonHover(int button, bool sound) {
    if (IsNotice() || (button != kButtonYes && button != kButtonNo)) return;
    DrawLook(button, kLookHover);
    if (sound) PlaySysSound("TITLE03", true, Host().Settings().seLevel);
}

void CConfirmScreen::OnClosing() {
    // Moved to a local before closing, so a callback stored in the member while the answer runs is
    // not overwritten afterwards.
    ConfirmCallback answer = std::move(callback);
    callback = nullptr;
    const bool yes = result == 1;
    const int closingKind = EffectiveKind();
    if (yes && closingKind == 1) mgr.Host().WaitForClickSound();
    if (yes && closingKind == 4) mgr.Host().WithdrawQuickSaveLoad();
    Blit(0, kPlaneGame, 0, 0, kWidth, kHeight, 0, 0, 0);
    FlushDirty();
    gameShown = 1;
    SetCursorShape(savedCursor);
    SetMenuAllowed(savedMenuAllowed);
    CSysScreen::OnClosing();
    // A title screen under the question closes with a yes.
    if (yes) mgr.ResetScreen(CSysScreenMgr::kTitle);
    if (answer) answer(yes);
}
