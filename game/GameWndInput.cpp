// The main window's mouse, wheel and key handlers and its commands. A system
// screen takes the input while one is open; otherwise it goes to the message
// windows, the clickable areas, the scroll view and the click of the game loop,
// in that order.
#include <cstdint>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "res/InputText.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {

enum Command : uint16_t {
    kCmdToggleWindows = 2002,
    kCmdLoad = 32773,
    kCmdSave = 32774,
    kCmdSystemSheet = 32775,
    kCmdHelp = 32776,
    kCmdNoEffectFirst = 32783,  // F9..F11 (and an unreachable Ctrl+5)
    kCmdNoEffectLast = 32786,
    kCmdNoEffectCtrlFirst = 32795,  // Ctrl+2, 3, 5, 6, 7
    kCmdNoEffectCtrlLast = 32799,
    kCmdReturnToTitle = 32800,
    kCmdQuit = 32801,
    kCmdMessageSkip = 32802,
    kCmdAutoMode = 32803,
    kCmdWindowMode = 32804,
    kCmdReadSkip = 32811,
    kCmdBacklog = 32812,
};

constexpr int kConfirmScreen = 3;
constexpr int kConfirmQuickSave = 3;
constexpr int kConfirmQuickLoad = 4;
// CC: a choice in a message window takes the click itself.
constexpr int kChoiceInputOpcode = 0x18;
// Enter clicks at the centre of the picture.
constexpr plat::POINT kKeyClickPoint{plat::kScreenWidth / 2, plat::kScreenHeight / 2};
// The release of a key click carries no point of its own.
constexpr plat::POINT kKeyReleasePoint{-1, -1};

bool InsidePicture(plat::POINT pt) {
    return pt.x >= 0 && pt.x < plat::kScreenWidth && pt.y >= 0 && pt.y < plat::kScreenHeight;
}

// A press of the left button (or Return) while an effect runs. It came after the
// effect began, so after a release: it skips the effect where that may be
// skipped. Fades and transitions take the press whole, so no click reaches the
// game under them; the scroll view takes it too (a drag may start), while a quake
// lets the game have it. True when the press is taken.
bool EffectTakesPress(CVramManager* vram, plat::POINT pt) {
    if (vram == nullptr || !vram->IsEffectRunning()) return false;
    switch (vram->CurrentEffect()) {
        case EffectKind::kQuake: return false;
        case EffectKind::kScrollView:
            vram->OnScrollLButtonDown(pt);
            vram->SkipEffect();
            return true;
        default: vram->SkipEffect(); return true;
    }
}

// Fades and transitions hold every other press and key of the game back.
bool EffectHoldsInput(const CVramManager* vram) {
    if (vram == nullptr || !vram->IsEffectRunning()) return false;
    const EffectKind kind = vram->CurrentEffect();
    return kind != EffectKind::kQuake && kind != EffectKind::kScrollView;
}

// The key's previous state is down: a held key repeating.
constexpr uint32_t kKeyWasDown = 0x4000;

}  // namespace

bool CGameWnd::InputClosed() const { return lifecycle.closing != 0 || (vm != nullptr && vm->IsEndReached()); }

bool CGameWnd::MessageWindowsHidden() { return vram != nullptr && vram->WndGetOpenStateAll() == 2; }

// A press or release while closing only lets go of the mouse.
static void DropCaptures(CGameWnd* window) {
    if (window->mouse.leftCaptured || window->mouse.rightCaptured || window->mouse.middleCaptured) {
        window->mouse.leftCaptured = window->mouse.rightCaptured = window->mouse.middleCaptured = 0;
        plat::Window::ReleaseCapture();
    }
}

static void CaptureButton(CGameWnd* window, uint8_t& captured) {
    window->SetCapture();
    captured = 1;
}

static void ReleaseButton(CGameWnd* window, uint8_t& captured) {
    if (!captured) return;
    captured = 0;
    if (!window->mouse.leftCaptured && !window->mouse.rightCaptured && !window->mouse.middleCaptured)
        plat::Window::ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Mouse

void CGameWnd::OnLButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        // The screens read the held button to drag their knobs.
        if (!mouse.keyClick) mouse.leftHeld = 1;
        screenMgr->OnLButtonDown(flags, pt);
        CaptureButton(this, mouse.leftCaptured);
        return;
    }
    if (EffectTakesPress(vram.get(), pt)) return;
    if (!MessageWindowsHidden()) {
        if (vram) vram->WndOnLButtonDown(flags, pt.x, pt.y);
        if (vram && vram->scrollActive) vram->OnScrollLButtonDown(pt);
        CaptureForClick();
    }
    if (!mouse.keyClick) mouse.leftHeld = 1;
}

void CGameWnd::OnLButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        screenMgr->OnLButtonUp(flags, pt);
        ReleaseButton(this, mouse.leftCaptured);
        mouse.leftHeld = 0;
        return;
    }
    if (EffectHoldsInput(vram.get())) {
        // A press from before the fade or transition: its release clicks nothing.
        ReleaseButton(this, mouse.leftCaptured);
        mouse.leftHeld = 0;
        return;
    }
    if (MessageWindowsHidden()) {
        // This release only brings the windows back; it is no click on the game,
        // and the button is up, so nothing may stay held or captured for it.
        OnToggleWindows();
        ReleaseButton(this, mouse.leftCaptured);
        mouse.leftHeld = 0;
        return;
    }
    if (vram) vram->WndOnLButtonUp(flags, pt.x, pt.y);
    if (mouse.leftCaptured) {
        if (areas.currentArea >= 0 || mouse.keyClick || InsidePicture(pt)) {
            if (areas.areaWaitActive) {
                areas.clicked = 1;
                areas.cancelled = 0;
                areas.clickByKey = mouse.keyClick;
                if (areas.currentArea < 0)
                    areas.clickPoint = pt;
                else
                    plat::GetCursorPos(&areas.clickPoint);
            } else if (areas.areaHoverMode) {
                // Enter answers with the current area (the keys' or the mouse's): its
                // release carries no point of its own.
                if (mouse.keyClick)
                    ReportAreaChoice(IsAreaEnabledInRange(areas.currentArea) ? areas.currentArea : -1, 1);
                else
                    ReportAreaResult(pt.x, pt.y, 1);
            } else if (vm == nullptr || vm->GetCurrentOp() != kChoiceInputOpcode) {
                ClickAdvance();
            }
        }
        ReleaseButton(this, mouse.leftCaptured);
    }
    if (!mouse.keyClick) {
        areas.keyNavActive = 0;
        areas.currentArea = int8_t(HitTestArea(pt));
    }
    mouse.leftHeld = 0;
}

void CGameWnd::OnRButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnRButtonDown(flags, pt);
        CaptureButton(this, mouse.rightCaptured);
        return;
    }
    if (vram && vram->scrollActive) {
        vram->OnScrollRButtonDown();
        mouse.rightHeld = 1;
        return;
    }
    if (EffectHoldsInput(vram.get())) return;
    ReleaseButton(this, mouse.rightCaptured);
    const bool skipping = vm != nullptr && (vm->IsSkipping(false) || vm->IsReadSkipActive(false));
    if (!skipping && areas.areaWaitActive) CaptureButton(this, mouse.rightCaptured);
    if (InsidePicture(pt) && theApp.rightClickHidesWindows) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
    } else if (areas.areaHoverMode == 2) {
        CaptureButton(this, mouse.rightCaptured);
    } else if (MessageWindowsHidden()) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
    } else if (ui.rightClickMenuAllowed == 1) {
        if (vram && vram->WndAnySliding())
            PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
        else
            OpenMenuScreen();
    }
    if (vram && vram->scrollActive) vram->OnScrollRButtonDown();
    mouse.rightHeld = 1;
}

void CGameWnd::OnRButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnRButtonUp(flags, pt);
        ReleaseButton(this, mouse.rightCaptured);
        mouse.rightHeld = 0;
        return;
    }
    if (mouse.rightCaptured) {
        const bool skipping = vm != nullptr && (vm->IsSkipping(false) || vm->IsReadSkipActive(false));
        if (!skipping) {
            if (areas.areaWaitActive) {
                areas.clicked = 0;
                areas.cancelled = 1;
                areas.clickPoint = pt;
            }
            if (areas.areaHoverMode == 2) ReportAreaResult(pt.x, pt.y, -1);
        }
        ReleaseButton(this, mouse.rightCaptured);
    }
    mouse.rightHeld = 0;
}

void CGameWnd::OnMButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnMButtonDown(flags, pt);
        CaptureButton(this, mouse.middleCaptured);
        return;
    }
    ReleaseButton(this, mouse.middleCaptured);
    CaptureButton(this, mouse.middleCaptured);
    mouse.middleHeld = 1;
}

void CGameWnd::OnMButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnMButtonUp(flags, pt);
        ReleaseButton(this, mouse.middleCaptured);
        mouse.middleHeld = 0;
        return;
    }
    if (mouse.middleCaptured) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
        ReleaseButton(this, mouse.middleCaptured);
    }
    mouse.middleHeld = 0;
}

void CGameWnd::OnMouseMove(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnMouseMove(flags, pt);
        return;
    }
    if (vram && vram->scrollActive) vram->OnScrollMouseMove(flags, pt);
    if (activation.appActive && vram) vram->WndOnMouseMove(flags, pt.x, pt.y);
    if (areas.areaHoverMode) UpdateAreaHover(pt);
    if (pt.x != areas.lastMousePoint.x || pt.y != areas.lastMousePoint.y) {
        areas.keyNavActive = 0;
        areas.currentArea = int8_t(HitTestArea(pt));
        areas.lastMousePoint = pt;
    }
    if (vram && vram->scrollActive) vram->OnScrollMouseMove(flags, pt);
}

bool CGameWnd::OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt) {
    if (InputClosed()) return true;
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnMouseWheel(flags, delta, pt);
        return true;
    }
    // Only a turn away from the player opens the backlog, never under a transition.
    if (delta > 0 && !EffectHoldsInput(vram.get())) TryOpenBacklog();
    return true;
}

// ---------------------------------------------------------------------------
// Keys

void CGameWnd::OnKeyDown(uint32_t vk, uint32_t, uint32_t flags) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnKeyDown(vk);
        return;
    }
    // Ctrl and Shift keep their skip modes (a held one also ends the effect, seen
    // by the instruction's wait); Return pressed anew skips; other keys wait.
    const bool skipKey = vk == uint32_t(plat::VK_CONTROL) || vk == uint32_t(plat::VK_SHIFT);
    if (EffectHoldsInput(vram.get()) && !skipKey) {
        if (vk == uint32_t(plat::VK_RETURN) && !(flags & kKeyWasDown)) vram->SkipEffect();
        return;
    }
    if (vk == uint32_t(plat::VK_RETURN) && !(flags & kKeyWasDown) && vram && vram->scrollActive) {
        vram->SkipEffect();
        return;
    }
    switch (int(vk)) {
        case plat::VK_RETURN:
            if (!MessageWindowsHidden()) {
                mouse.keyClick = 1;
                OnLButtonDown(plat::MK_LBUTTON, kKeyClickPoint);
                mouse.keyClick = 0;
                if (vram) vram->WndOnKeyDown(int32_t(vk));
            }
            break;
        case plat::VK_SHIFT:
            if (vm) vm->SetShiftSkip(1);
            if (MessageWindowsHidden()) OnToggleWindows();
            break;
        case plat::VK_CONTROL:
            if (!(vram && vram->WndAnySliding()) && vm && !vm->IsKeySkip()) SetSkip(1);
            break;
        case plat::VK_ESCAPE:
        case plat::VK_SPACE: OnToggleWindows(); break;
        case plat::VK_LEFT:
        case plat::VK_UP:
        case plat::VK_RIGHT:
        case plat::VK_DOWN:
            if (vram) vram->WndOnKeyDown(int32_t(vk));
            MoveAreaHighlightByKey(vk);
            break;
        default: break;
    }
}

void CGameWnd::OnKeyUp(uint32_t vk, uint32_t, uint32_t) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (activation.appActive) screenMgr->OnKeyUp(vk);
        return;
    }
    // No quick save or load in the middle of a fade or transition.
    const bool quickKey = vk == uint32_t(plat::VK_F3) || vk == uint32_t(plat::VK_F4);
    if (quickKey && EffectHoldsInput(vram.get())) return;
    const bool noMovie = movie != nullptr && !movie->IsRunning();
    if (vk == uint32_t(plat::VK_F3)) {
        if (ui.saveAllowed && noMovie && !IsScreenOpen(kConfirmScreen)) {
            PlaySystemSound("TITLE01", 0, 255);
            if (!IsQuickConfirmOn()) {
                QuickSave();
            } else {
                SetConfirmKind(kConfirmScreen, kConfirmQuickSave);
                OpenConfirm(plat::Sjis(res::input::kQuickSaveConfirm).c_str(), QuickSaveConfirmCallback,
                            this);
            }
        }
        return;
    }
    if (vk == uint32_t(plat::VK_F4)) {
        if (ui.loadAllowed && AnyQuickSlotUsed() && noMovie && !IsScreenOpen(kConfirmScreen)) {
            PlaySystemSound("TITLE01", 0, 255);
            if (!IsQuickConfirmOn()) {
                ui.loadAllowed = ui.saveAllowed = 0;
                QuickLoad();
            } else {
                SetConfirmKind(kConfirmScreen, kConfirmQuickLoad);
                OpenConfirm(plat::Sjis(res::input::kQuickLoadConfirm).c_str(), QuickLoadConfirmCallback,
                            this);
            }
        }
        return;
    }
    if (!MessageWindowsHidden() && vram) vram->WndOnKeyUp(int32_t(vk));
    switch (int(vk)) {
        case plat::VK_CONTROL: SetSkip(-1); break;
        case plat::VK_SHIFT:
            if (vm) vm->SetShiftSkip(0);
            break;
        case plat::VK_RETURN:
            if (MessageWindowsHidden()) OnToggleWindows();
            mouse.keyClick = 1;
            OnLButtonUp(0, kKeyReleasePoint);
            mouse.keyClick = 0;
            break;
        case plat::VK_ESCAPE: areas.escReleased = 1; break;
        case plat::VK_PRIOR:
        case plat::VK_HOME: TryOpenBacklog(); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Commands

void CGameWnd::OnToggleWindows() {
    if (InputClosed() || vram == nullptr || IsScreenActive()) return;
    // Hidden windows (state 2) slide back; shown or sliding ones slide away.
    vram->WndSlideShowHideAll(MessageWindowsHidden() ? 0 : 1);
}

void CGameWnd::TryOpenBacklog() {
    if (ui.backlogAllowed && vram != nullptr && vram->WndHasBacklog() && !InputClosed())
        OpenBacklogScreenNow();
}

static void StopVoiceIfPlaying(CGameWnd* window) {
    CSoundEffectMgr* sound = window->GetSoundMgr();
    CDSoundMgr* ds = sound ? sound->GetDSoundMgr() : nullptr;
    if (ds != nullptr && ds->IsPlaying(sound_channel::kVoice)) ds->StopChannel(sound_channel::kVoice, 0);
}

bool CGameWnd::OnCommand(plat::WPARAM w, plat::LPARAM) {
    const uint16_t id = plat::LoWord(w);
    const bool known = id == kCmdToggleWindows || (id >= kCmdLoad && id <= kCmdHelp) ||
                       (id >= kCmdNoEffectFirst && id <= kCmdNoEffectLast) ||
                       (id >= kCmdNoEffectCtrlFirst && id <= kCmdNoEffectCtrlLast) ||
                       (id >= kCmdReturnToTitle && id <= kCmdWindowMode) || id == kCmdReadSkip ||
                       id == kCmdBacklog;
    if (!known) return false;
    if (InputClosed() || vm == nullptr) return true;
    // The screens wait until the fade or transition is over.
    const bool opensScreen = id == kCmdLoad || id == kCmdSave || id == kCmdSystemSheet || id == kCmdBacklog;
    if (opensScreen && EffectHoldsInput(vram.get())) return true;
    switch (id) {
        case kCmdToggleWindows: OnToggleWindows(); break;
        case kCmdWindowMode: SetDisplayMode(theApp.fullScreen ? 0 : 1, 0); break;
        case kCmdSystemSheet: OpenSystemSheet(0); break;
        case kCmdLoad:
        case kCmdSave:
            if (theApp.scriptHandlesLoadSave == 1) {
                vm->SetPendingSubScenario(id == kCmdLoad ? res::input::kLoadScenario
                                                         : res::input::kSaveScenario);
                vm->RequestSkipClick();
            } else {
                OpenDataSheet(id == kCmdLoad ? 1 : 2, 1, 0);
            }
            break;
        case kCmdMessageSkip: SetSkip(0); break;
        case kCmdReadSkip: {
            const int bits = vm->GetSkipModeBits() ^ 2;
            vm->SetSkipModeBits(bits);
            if (bits & 2) {
                vm->SetSkip(0);
                StopVoiceIfPlaying(this);
            }
            if (MessageWindowsHidden()) OnToggleWindows();
            break;
        }
        case kCmdAutoMode: vm->SetAutoMode(!vm->IsAutoMode()); break;
        case kCmdBacklog:
            if (ui.backlogAllowed == 1 && vram != nullptr && vram->WndHasBacklog()) OpenBacklogScreenNow();
            break;
        case kCmdHelp:
            // There is no help viewer for the old help files on this platform; with
            // the default empty help file name nothing was shown either.
            break;
        case kCmdReturnToTitle:
            if (MessageBoxTitled(plat::Sjis(res::input::kReturnToTitleQuestion).c_str(),
                                 plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES)
                ReturnToTitle();
            break;
        case kCmdQuit:
            if (MessageBoxTitled(plat::Sjis(res::input::kQuitGameQuestion).c_str(),
                                 plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES &&
                HasWindow()) {
                lifecycle.closing = 1;
                DestroyWindow();
            }
            break;
        default:  // the accelerators bound to nothing
            break;
    }
    return true;
}
