#include "screens/TitleScreen.h"

#include <algorithm>

#include "graphics/ScreenEffect.h"
#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "screens/ScreenLaunchHost.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"

namespace {

constexpr int kPlaneBackground = 1, kPlaneFaces = 2, kPlaneIntro = 3, kPlaneDisplayed = 7, kPlaneCopy = 8,
              kPlaneStrip = 9, kPlaneFinal = 10;
constexpr int kTitleCursor = 3;
constexpr int kHoverSoundChannel = 1;  // of the system channels: 36

}  // namespace

CTitleScreen::CTitleScreen(CSysScreenMgr& mgr) : CSysScreen(&mgr.Host().ScreenHost()), mgr(mgr) {
    kind = kIntroKind;
}

CScreenLaunchHost& CTitleScreen::Launch() const { return mgr.Host().Launchers(); }

void CTitleScreen::EndOwnFade() {
    if (!fadeStarted) return;
    fadeStarted = 0;
    CVramManager* vram = Host().GetVram();
    if (vram && vram->CurrentEffect() == EffectKind::kCrossfade) vram->FinishEffect();
}

void CTitleScreen::Reset() {
    // A crossfade still running would read planes that are about to go.
    EndOwnFade();
    CSysScreen::Reset();
}

bool CTitleScreen::OpenTitle(int variable) {
    if (!CSysScreen::Open()) return false;
    if (!AttachPlane(0, kPlaneSnapshot) || !LoadHitMask(kHitMask)) {
        Reset();
        return false;
    }
    for (int b = 0; b < kButtonCount; ++b) {
        const int next = (b + 1) % kButtonCount, previous = (b + kButtonCount - 1) % kButtonCount;
        SetNavEntry(b, previous, next, previous, next, previous, next, previous, next);
    }
    SetDefaultFocus(kStart);
    for (int b = 0; b < kButtonCount; ++b) {
        buttons[size_t(b)] = ButtonImages{};
        const int32_t first = 1 + 3 * b;
        SetButtonStateImages(&buttons[size_t(b)], kPlaneBackground, kPlaneFaces, first, first + 1, first + 2,
                             -1);
    }
    introFrame = -1;
    gameLoaded = 0;
    resultVariable = variable;
    return true;
}

bool CTitleScreen::Build() {
    if (!LoadPlane(kPlaneBackground, kIntroPicture) || !LoadPlane(kPlaneFaces, kButtonFaces) ||
        !LoadPlane(kPlaneIntro, kIntroCells) || !LoadPlane(kPlaneCopy, kIntroPicture) ||
        !AttachPlane(kPlaneDisplayed, kPlaneVramSlot0) || !CreatePlane(kPlaneStrip, kStripWidth, kHeight))
        return false;
    for (ButtonImages& record : buttons)
        if (!ComposeButton(kPlaneStrip, &record)) return false;
    if (kind == kIntroKind) return true;
    // Without the intro the final picture comes at once, its buttons drawn in.
    if (!LoadPlane(kPlaneBackground, kFinalPicture)) return false;
    for (const ButtonImages& record : buttons) BlitCell(kPlaneBackground, record.cells[kNormal]);
    return true;
}

void CTitleScreen::ShowPlane(int plane, uint32_t durationMs) {
    CSurface* surface = GetPlaneSurface(plane);
    fadeStarted = 1;
    if (surface && Host().Crossfade(surface, 0, 0, kWidth, kHeight, 0, 0, durationMs)) return;
    Blit(0, plane, 0, 0, kWidth, kHeight, 0, 0, 0);
    FlushDirty();
}

void CTitleScreen::OnOpening() {
    if (!Build()) {
        Reset();
        return;
    }
    if (kind == kIntroKind) {
        const int speed = std::clamp(Host().GetEffectSpeed(), 0, 100);
        ShowPlane(kPlaneBackground, uint32_t((100 - speed) / 100 + 1));
    } else {
        fadeStarted = 1;
        FadeBlit(kPlaneBackground, 0, 0, kWidth, kHeight, 0, 0, 1);
    }
    SetCursorShape(kTitleCursor);
    SetMenuAllowed(0);
    gameShown = 0;
    CSysScreen::OnOpening();
    state = kRunning;
}

void CTitleScreen::RedrawAfterFade() {
    if (!fadeStarted) return;
    CVramManager* vram = Host().GetVram();
    if (vram && vram->CurrentEffect() == EffectKind::kCrossfade) return;
    // The fade's last frame covered the looks drawn while it ran.
    fadeStarted = 0;
    if (hover != kNoButton) DrawButton(kHover, hover, false);
    if (focus != kNoButton && focus != hover) DrawButton(kHover, focus, false);
    FlushDirty();
}

void CTitleScreen::OnRunning() {
    if (ButtonsLive()) {
        RedrawAfterFade();
        return;
    }
    if (introFrame == -1) introStart = now;
    // A late tick goes straight to the last step it has reached: the intro always
    // ends, however long a pass took.
    const int32_t step = int32_t(std::min<uint32_t>((now - introStart) / kStepMs, uint32_t(kLastStep)));
    if (step <= introFrame) return;
    if (step == kLastStep) {
        const int speed = std::clamp(Host().GetEffectSpeed(), 0, 100);
        // The final picture is needed only by its fade, which takes it over.
        if (LoadPlane(kPlaneFinal, kFinalPicture)) {
            fadeStarted = 1;
            FadeBlit(kPlaneFinal, 0, 0, kWidth, kHeight, 0, 0, uint32_t(1000 - 10 * speed), true);
        } else {
            // The buttons must still be seen to be used.
            for (const ButtonImages& record : buttons) BlitCell(0, record.cells[kNormal]);
            FlushDirty();
        }
        introFrame = kIntroDone;
        return;
    }
    // Each cell appears at its own place; cells a late tick skipped come along.
    for (int32_t cell = std::max(introFrame + 1, 1); cell <= step; ++cell)
        BlitImageCell(0, 1, kPlaneIntro, cell);
    introFrame = step;
    FlushDirty();
}

uint32_t CTitleScreen::WakeDelay(uint32_t now) const {
    // After its fade the screen redraws the buttons once the crossfade is over.
    if (fadeStarted) return plat::kIdleWaitMs;
    const uint32_t base = CSysScreen::WakeDelay(now);
    if (base != kNoWake) return base;
    if (ButtonsLive()) return kNoWake;
    if (introFrame == -1) return 0;
    // The intro's next cell is due at its step.
    const uint32_t due = introStart + uint32_t(introFrame + 1) * kStepMs;
    return uint32_t(std::max(0, plat::TimeDiff(due, now)));
}

void CTitleScreen::OnClick(int button) {
    if (!ButtonsLive() || button < 0 || button >= kButtonCount) return;
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    switch (button) {
        case kStart:
            choice = 0;
            state = kClosing;
            break;
        case kLoad:
            Launch().OpenLoadScreen();
            state = kWaiting;
            break;
        case kSecondStart:
            choice = 2;
            state = kClosing;
            break;
        case kOptions:
            Launch().OpenOptionsScreen();
            state = kWaiting;
            break;
        case kQuit:
            Launch().RequestClose();
            state = kWaiting;
            break;
        default: break;
    }
}

void CTitleScreen::DrawButton(int look, int button, bool sound) {
    if (state != kRunning || !ButtonsLive() || button < 0 || button >= kButtonCount || look < kNormal ||
        look > kPressed)
        return;
    const ScreenCell& cell = buttons[size_t(button)].cells[size_t(look)];
    BlitCell(0, cell);
    BlitCell(kPlaneCopy, cell);
    if (look == kHover && sound)
        PlaySysSoundN(kHoverSoundChannel, "TITLE03", true, Host().Settings().seLevel);
}

void CTitleScreen::OnWaiting() {
    if (mgr.IsLoadDone() || mgr.IsTitleRequested()) {
        state = kClosing;
        return;
    }
    state = kRunning;
    const int button = HitTest(lastMousePoint);
    if (button == lastClicked) {
        if (button != kNoButton) DrawButton(kHover, button, false);
    } else {
        DrawButton(kHover, button, false);
        DrawButton(kNormal, lastClicked, false);
    }
    hover = button;
    keyPressed = kNoButton;
    FlushDirty();
}

void CTitleScreen::OnF4KeyUp(uint32_t, uint32_t, uint32_t) {
    if (!Launch().AnyQuickSlotUsed() || mgr.IsScreenOpen(CSysScreenMgr::kConfirm)) return;
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    if (Launch().IsQuickConfirmOn()) {
        // A yes closes the title (the question resets it) and then loads.
        Launch().AskQuickLoad();
        return;
    }
    // Only a load that worked leaves the title; a failed one keeps it up.
    if (!Launch().QuickLoad()) return;
    gameLoaded = 1;
    state = kClosing;
    mgr.Host().WithdrawQuickSaveLoad();
}

void CTitleScreen::OnClosing() {
    EndOwnFade();
    gameShown = 1;
    // What the title shows becomes the displayed picture, unless a game was loaded
    // here: its own picture is the one to show.
    if (!gameLoaded) Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneDisplayed, 0, 0);
    Launch().SetScriptVariable(resultVariable, choice);
    CSysScreen::OnClosing();
}
