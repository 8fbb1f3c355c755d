// The main window's mouse, wheel and key handlers and its commands. A system
// screen takes the input while one is open; otherwise it goes to the message
// windows, the clickable areas, the scroll view and the click of the game loop,
// in that order.
#include <cstdint>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "res/InputText.h"
#include "platform/Sjis.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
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

constexpr int kVoiceChannel = 32;
constexpr int kConfirmScreen = 3;
constexpr int kConfirmQuickSave = 3;
constexpr int kConfirmQuickLoad = 4;
// CC: a choice in a message window takes the click itself.
constexpr int kChoiceInputOpcode = 0x18;
// Enter clicks at the centre of the picture.
constexpr plat::POINT kKeyClickPoint{640 / 2, 480 / 2};
// The release of a key click carries no point of its own.
constexpr plat::POINT kKeyReleasePoint{-1, -1};

bool InsidePicture(plat::POINT pt) { return pt.x >= 0 && pt.x < 640 && pt.y >= 0 && pt.y < 480; }

}  // namespace

bool CGameWnd::InputClosed() const { return closing != 0 || (vm != nullptr && vm->IsEndReached()); }

bool CGameWnd::MessageWindowsHidden() { return vram != nullptr && vram->WndGetOpenStateAll() == 2; }

// A press or release while closing only lets go of the mouse.
static void DropCaptures(CGameWnd* window) {
    if (window->leftCaptured || window->rightCaptured || window->middleCaptured) {
        window->leftCaptured = window->rightCaptured = window->middleCaptured = 0;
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
    if (!window->leftCaptured && !window->rightCaptured && !window->middleCaptured)
        plat::Window::ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Mouse

void CGameWnd::OnLButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        screenMgr->OnLButtonDown(flags, pt);
        CaptureButton(this, leftCaptured);
        return;
    }
    if (!MessageWindowsHidden()) {
        if (vram) vram->WndOnLButtonDown(flags, pt.x, pt.y);
        // The scroll view takes no presses until it can be moved by the player.
        CaptureForClick();
    }
    if (!keyClick) leftHeld = 1;
}

void CGameWnd::OnLButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        screenMgr->OnLButtonUp(flags, pt);
        ReleaseButton(this, leftCaptured);
        leftHeld = 0;
        return;
    }
    if (MessageWindowsHidden()) {
        // This release only brings the windows back; it is no click on the game,
        // and the button is up, so nothing may stay held or captured for it.
        OnToggleWindows();
        ReleaseButton(this, leftCaptured);
        leftHeld = 0;
        return;
    }
    if (vram) vram->WndOnLButtonUp(flags, pt.x, pt.y);
    if (leftCaptured) {
        if (currentArea >= 0 || keyClick || InsidePicture(pt)) {
            if (areaWaitActive) {
                clicked = 1;
                cancelled = 0;
                clickByKey = keyClick;
                if (currentArea < 0)
                    clickPoint = pt;
                else
                    plat::GetCursorPos(&clickPoint);
            } else if (areaHoverMode) {
                ReportAreaResult(pt.x, pt.y, 1);
            } else if (vm == nullptr || vm->GetCurrentOp() != kChoiceInputOpcode) {
                ClickAdvance();
            }
        }
        ReleaseButton(this, leftCaptured);
    }
    if (!keyClick) {
        keyNavActive = 0;
        currentArea = int8_t(HitTestArea(pt));
    }
    leftHeld = 0;
}

void CGameWnd::OnRButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnRButtonDown(flags, pt);
        CaptureButton(this, rightCaptured);
        return;
    }
    ReleaseButton(this, rightCaptured);
    const bool skipping = vm != nullptr && (vm->IsSkipping(false) || vm->IsReadSkipActive(false));
    if (!skipping && areaWaitActive) CaptureButton(this, rightCaptured);
    if (InsidePicture(pt) && theApp.rightClickHidesWindows) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
    } else if (areaHoverMode == 2) {
        CaptureButton(this, rightCaptured);
    } else if (MessageWindowsHidden()) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
    } else if (rightClickMenuAllowed == 1) {
        if (vram && vram->WndAnySliding())
            PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
        else
            OpenMenuScreen();
    }
    rightHeld = 1;
}

void CGameWnd::OnRButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnRButtonUp(flags, pt);
        ReleaseButton(this, rightCaptured);
        rightHeld = 0;
        return;
    }
    if (rightCaptured) {
        const bool skipping = vm != nullptr && (vm->IsSkipping(false) || vm->IsReadSkipActive(false));
        if (!skipping) {
            if (areaWaitActive) {
                clicked = 0;
                cancelled = 1;
                clickPoint = pt;
            }
            if (areaHoverMode == 2) ReportAreaResult(pt.x, pt.y, -1);
        }
        ReleaseButton(this, rightCaptured);
    }
    rightHeld = 0;
}

void CGameWnd::OnMButtonDown(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnMButtonDown(flags, pt);
        CaptureButton(this, middleCaptured);
        return;
    }
    ReleaseButton(this, middleCaptured);
    CaptureButton(this, middleCaptured);
    middleHeld = 1;
}

void CGameWnd::OnMButtonUp(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return DropCaptures(this);
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnMButtonUp(flags, pt);
        ReleaseButton(this, middleCaptured);
        middleHeld = 0;
        return;
    }
    if (middleCaptured) {
        PostMessage(plat::WM_COMMAND, kCmdToggleWindows);
        ReleaseButton(this, middleCaptured);
    }
    middleHeld = 0;
}

void CGameWnd::OnMouseMove(uint32_t flags, plat::POINT pt) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnMouseMove(flags, pt);
        return;
    }
    if (appActive && vram) vram->WndOnMouseMove(flags, pt.x, pt.y);
    if (areaHoverMode) UpdateAreaHover(pt);
    if (pt.x != lastMousePoint.x || pt.y != lastMousePoint.y) {
        keyNavActive = 0;
        currentArea = int8_t(HitTestArea(pt));
        lastMousePoint = pt;
    }
}

bool CGameWnd::OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt) {
    if (InputClosed()) return true;
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnMouseWheel(flags, delta, pt);
        return true;
    }
    // Only a turn away from the player opens the backlog.
    if (delta > 0) TryOpenBacklog();
    return true;
}

// ---------------------------------------------------------------------------
// Keys

void CGameWnd::OnKeyDown(uint32_t vk, uint32_t, uint32_t) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnKeyDown(vk);
        return;
    }
    switch (int(vk)) {
        case plat::VK_RETURN:
            if (!MessageWindowsHidden()) {
                keyClick = 1;
                OnLButtonDown(plat::MK_LBUTTON, kKeyClickPoint);
                keyClick = 0;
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
        case plat::VK_SPACE:
            OnToggleWindows();
            break;
        case plat::VK_LEFT:
        case plat::VK_UP:
        case plat::VK_RIGHT:
        case plat::VK_DOWN:
            if (vram) vram->WndOnKeyDown(int32_t(vk));
            MoveAreaHighlightByKey(vk);
            break;
        default:
            break;
    }
}

void CGameWnd::OnKeyUp(uint32_t vk, uint32_t, uint32_t) {
    if (InputClosed()) return;
    if (IsScreenActive()) {
        if (appActive) screenMgr->OnKeyUp(vk);
        return;
    }
    const bool noMovie = movie != nullptr && !movie->IsRunning();
    if (vk == uint32_t(plat::VK_F3)) {
        if (saveAllowed && noMovie && !IsScreenOpen(kConfirmScreen)) {
            PlaySystemSound("TITLE01", 0, 255);
            if (!IsQuickConfirmOn()) {
                QuickSave();
            } else {
                SetConfirmKind(kConfirmScreen, kConfirmQuickSave);
                OpenConfirm(plat::Sjis(res::input::kQuickSaveConfirm).c_str(), QuickSaveConfirmCallback, this);
            }
        }
        return;
    }
    if (vk == uint32_t(plat::VK_F4)) {
        if (loadAllowed && AnyQuickSlotUsed() && noMovie && !IsScreenOpen(kConfirmScreen)) {
            PlaySystemSound("TITLE01", 0, 255);
            if (!IsQuickConfirmOn()) {
                loadAllowed = saveAllowed = 0;
                QuickLoad();
            } else {
                SetConfirmKind(kConfirmScreen, kConfirmQuickLoad);
                OpenConfirm(plat::Sjis(res::input::kQuickLoadConfirm).c_str(), QuickLoadConfirmCallback, this);
            }
        }
        return;
    }
    if (!MessageWindowsHidden() && vram) vram->WndOnKeyUp(int32_t(vk));
    switch (int(vk)) {
        case plat::VK_CONTROL:
            SetSkip(-1);
            break;
        case plat::VK_SHIFT:
            if (vm) vm->SetShiftSkip(0);
            break;
        case plat::VK_RETURN:
            if (MessageWindowsHidden()) OnToggleWindows();
            keyClick = 1;
            OnLButtonUp(0, kKeyReleasePoint);
            keyClick = 0;
            break;
        case plat::VK_ESCAPE:
            escReleased = 1;
            break;
        case plat::VK_PRIOR:
        case plat::VK_HOME:
            TryOpenBacklog();
            break;
        default:
            break;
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
    if (backlogAllowed && vram != nullptr && vram->WndHasBacklog() && !InputClosed()) OpenBacklogScreenNow();
}

static void StopVoiceIfPlaying(CGameWnd* window) {
    CSoundEffectMgr* sound = window->GetSoundMgr();
    CDSoundMgr* ds = sound ? sound->GetDSoundMgr() : nullptr;
    if (ds != nullptr && ds->IsPlaying(kVoiceChannel)) ds->StopChannel(kVoiceChannel, 0);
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
    switch (id) {
        case kCmdToggleWindows:
            OnToggleWindows();
            break;
        case kCmdWindowMode:
            SetDisplayMode(theApp.fullScreen ? 0 : 1, 0);
            break;
        case kCmdSystemSheet:
            OpenSystemSheet(0);
            break;
        case kCmdLoad:
        case kCmdSave:
            if (theApp.scriptHandlesLoadSave == 1) {
                vm->SetPendingSubScenario(id == kCmdLoad ? res::input::kLoadScenario : res::input::kSaveScenario);
                vm->RequestSkipClick();
            } else {
                OpenDataSheet(id == kCmdLoad ? 1 : 2, 1, 0);
            }
            break;
        case kCmdMessageSkip:
            SetSkip(0);
            break;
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
        case kCmdAutoMode:
            vm->SetAutoMode(!vm->IsAutoMode());
            break;
        case kCmdBacklog:
            if (backlogAllowed == 1 && vram != nullptr && vram->WndHasBacklog()) OpenBacklogScreenNow();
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
                closing = 1;
                DestroyWindow();
            }
            break;
        default:  // the accelerators bound to nothing
            break;
    }
    return true;
}
