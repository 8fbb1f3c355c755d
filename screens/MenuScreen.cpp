/*
 * Runs the in-game menu as a slide in, a choice and a slide out or a launch of another screen.
 * OnOpening starts the strips and leaves the state at kWaiting; OnWaiting then reads slideState to
 * decide between kRunning and kClosing. IsEnabled is asked afresh for each draw and click, so a
 * button follows what the game allows at that moment. Before leaving, OnClick wipes plane 0 with
 * the captured game picture.
 */
#include "screens/MenuScreen.h"

#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "screens/ScreenLaunchHost.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"

namespace {

constexpr int kPlanePicture = 2, kPlaneGame = 7, kPlaneStrip = 9;
constexpr int32_t kStripWidth = 512, kStripHeight = 480;
constexpr int kMenuCursor = 3;
constexpr int kSlidingButtons = 4;

// The first cell of a button's four looks in the menu picture.
constexpr int32_t FirstCell(int button) { return 1 + 4 * button; }

}  // namespace

CMenuScreen::CMenuScreen(CSysScreenMgr& mgr) : CSysScreen(&mgr.Host().ScreenHost()), mgr(mgr) {
    // Defaults set once here and read in Open, so a name replaced in between is the one loaded.
    SetString(0, kDefaultPicture);
    SetString(1, kDefaultHitMask);
}

CScreenLaunchHost& CMenuScreen::Launch() const { return mgr.Host().Launchers(); }

bool CMenuScreen::IsEnabled(int button) {
    switch (button) {
        case kSave: return Launch().IsSaveAllowed();
        case kLoad: return Launch().IsLoadAllowed();
        case kBacklog: {
            CVramManager* vram = Host().GetVram();
            return vram != nullptr && vram->WndHasBacklog();
        }
        case kOptions:
        case kClose: return true;
        default: return false;
    }
}

bool CMenuScreen::Open() {
    if (!CSysScreen::Open()) return false;
    // The chain stops at the first plane or mask that fails, and Reset then gives up what was
    // already made.
    const bool built = AttachPlane(0, kPlaneSnapshot) && LoadPlane(kPlanePicture, GetString(0)) &&
                       AttachPlane(kPlaneGame, kPlaneCapture) &&
                       CreatePlane(kPlaneStrip, kStripWidth, kStripHeight) && LoadHitMask(GetString(1));
    if (!built) {
        Reset();
        return false;
    }
    // A vertical ring: down and right lead on, up and left back.
    for (int b = 0; b < kButtonCount; ++b) {
        // Adding kButtonCount - 1 avoids a negative remainder: button 0 gets next 1 and previous
        // 4, button 4 gets next 0 and previous 3.
        const int next = (b + 1) % kButtonCount, previous = (b + kButtonCount - 1) % kButtonCount;
        SetNavEntry(b, previous, next, previous, next, previous, next, previous, next);
    }
    SetDefaultFocus(kSave);
    for (int b = 0; b < kButtonCount; ++b) {
        buttons[size_t(b)] = ButtonImages{};
        // Four cells in Look order per button: load, button 1, uses 5 normal, 6 hover, 7 pressed
        // and 8 disabled.
        const int32_t first = FirstCell(b);
        SetButtonStateImages(&buttons[size_t(b)], 0, kPlanePicture, first, first + 1, first + 2, first + 3);
    }
    slideState = kNotSlid;
    return true;
}

void CMenuScreen::OnOpening() {
    gamePicture = ScreenCell{0, 0, 0, 0, 0, kWidth, kHeight, kPlaneGame};
    for (ButtonImages& record : buttons) {
        if (!ComposeButton(kPlaneStrip, &record)) {
            Reset();
            return;
        }
    }
    // The close button is not among the four sliding strips, so it is drawn in place at once.
    DrawButton(kNormal, kClose, false);
    Slide(false);
    SetCursorShape(kMenuCursor);
    SetMenuAllowed(0);
    gameShown = 0;
    FlushDirty();
    CSysScreen::OnOpening();
    state = kWaiting;  // until the strips are in
}

void CMenuScreen::Slide(bool out) {
    for (int b = 0; b < kSlidingButtons; ++b) {
        // Options is exempt because IsEnabled always allows it; the others slide in the look that
        // matches their present permission.
        const bool disabled = b != kOptions && FilterButton(b) == kNoButton;
        ScreenCell cell;
        if (!GetCell(&cell, kPlanePicture, FirstCell(b) + (disabled ? kDisabled : kNormal))) continue;
        const int32_t fromX = out ? cell.dx : kWidth, toX = out ? kWidth : cell.dx;
        const bool moving = MoveSprite(kPlanePicture, cell.sx, cell.sy, cell.width, cell.height, fromX,
                                       cell.dy, toX, cell.dy, kSlideMs, kSlideDelayMs[b]);
        // Without a mover the strip is simply there (or gone with the wiped menu).
        if (!moving && !out) {
            cell.mode = 1;
            BlitCell(0, cell);
        }
    }
    // Set only after the loop: with kSlidOut already in force FilterButton would refuse every
    // button, and save, load and backlog would slide out looking disabled.
    slideState = out ? kSlidOut : kSlidIn;
}

void CMenuScreen::OnWaiting() {
    if (slideState == kSlidIn) {
        state = kRunning;
        // Mouse moves are dropped during the slide, so a pointer already resting on a button gets
        // its hover look here.
        const int button = HitTest(lastMousePoint);
        if (button != kNoButton) {
            DrawButton(kHover, button, false);
            hover = button;
        }
        FlushDirty();
    } else if (slideState == kSlidOut) {
        state = kClosing;
        FlushDirty();
    }
}

int CMenuScreen::FilterButton(int button) {
    if (slideState == kSlidOut || button < 0 || button >= kButtonCount) return kNoButton;
    return IsEnabled(button) ? button : kNoButton;
}

void CMenuScreen::OnLButtonDown(uint32_t flags, plat::POINT point) {
    // A click during the slide-in acts on the button under the mouse at once.
    if (AnyMoverActive()) FinishMovers();
    CSysScreen::OnLButtonDown(flags, point);
}

void CMenuScreen::OnRButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    // During a slide the right button only finishes the movement; the menu closes on a right click
    // made when nothing moves. Esc follows the same rule.
    if (AnyMoverActive()) {
        FinishMovers();
        CSysScreen::OnRButtonDown(flags, point);
        return;
    }
    OnClick(kClose);
}

void CMenuScreen::OnMouseMove(uint32_t flags, plat::POINT point) {
    if (!AnyMoverActive()) CSysScreen::OnMouseMove(flags, point);
}

void CMenuScreen::OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (AnyMoverActive()) {
        FinishMovers();
        CSysScreen::OnEscKeyDown(vk, repeat, keyFlags);
        return;
    }
    OnClick(kClose);
}

void CMenuScreen::OnClick(int button) {
    // Stops disabled buttons and, once the strips slide out, all of them, so a second close cannot
    // restart the slide.
    if (FilterButton(button) == kNoButton) return;
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    // The next screen finds the clean game picture in the shared snapshot.
    BlitCell(0, gamePicture);
    if (button == kClose) {
        // Closing is not immediate: the state waits, and OnWaiting turns it into kClosing.
        Slide(true);
        state = kWaiting;
        return;
    }
    bool opened = false;
    switch (button) {
        case kSave: opened = Launch().OpenSaveScreen(); break;
        case kLoad: opened = Launch().OpenLoadScreen(); break;
        case kOptions: opened = Launch().OpenOptionsScreen(); break;
        case kBacklog: opened = Launch().OpenBacklogScreen(); break;
        default: break;
    }
    if (opened) {
        // The menu waits under the new screen and closes once it is on top again.
        state = kClosing;
        return;
    }
    // Nothing opened: the menu stays as it was.
    RedrawButtons();
}

void CMenuScreen::RedrawButtons() {
    // The wipe in OnClick erased the buttons too, so all five are drawn again, with hover and
    // focus kept visible.
    for (int b = 0; b < kButtonCount; ++b) DrawButton(b == hover || b == focus ? kHover : kNormal, b, false);
    FlushDirty();
}

void CMenuScreen::DrawButton(int look, int button, bool sound) {
    // Drawing after the slide out has begun would paint buttons back onto the wiped picture.
    if (slideState == kSlidOut || button < 0 || button >= kButtonCount || look < kNormal || look > kPressed)
        return;
    const bool enabled = IsEnabled(button);
    // A disabled button keeps its disabled look whatever look is asked for, and makes no hover
    // sound.
    BlitCell(0, buttons[size_t(button)].cells[size_t(enabled ? look : kDisabled)]);
    if (enabled && look == kHover && sound) PlaySysSound("TITLE03", true, Host().Settings().seLevel);
}

void CMenuScreen::OnClosing() {
    gameShown = 1;
    SetCursorShape(savedCursor);
    SetMenuAllowed(savedMenuAllowed);
    CSysScreen::OnClosing();
}
