// The life cycle and the input handling of the screen base: the per-tick driver,
// the gated mouse and key handlers and the hover / focus / pressed bookkeeping.
#include "screens/SysScreen.h"

#include <algorithm>
#include <string>

#include "graphics/ScreenEffect.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "screens/SysScreenHost.h"

namespace {

bool SamePoint(plat::POINT a, plat::POINT b) { return a.x == b.x && a.y == b.y; }

}  // namespace

CSysScreen::CSysScreen(CSysScreenHost* host) : host(host) {}

CSysScreen::~CSysScreen() {
    // Reset leaves the texts alone, so they last over closing and reopening and are freed only
    // here or when SetString replaces them.
    for (auto& text : strings) text.reset();
    // Only the base's own Reset can run here: the derived part is gone already.
    CSysScreen::Reset();
}

// Brings the screen back to idle with nothing held, loaded or moving. Open, OnClosing and the
// destructor all come through here, so it has to work on a screen that was never opened too.
void CSysScreen::Reset() {
    hover = focus = keyPressed = lastClicked = kNoButton;
    open = 0;
    state = kIdle;
    nav.fill(NavEntry{});
    hitMask.reset();
    ClearHeldAndLatch();
    for (int i = 0; i < kPlaneCount; ++i) ReleasePlane(i);
    FreeMovers();
    // The voice and sound-effect tests must not go on sounding once the screen is gone.
    StopOwnSysSound(5);
    StopOwnSysSound(4);
    stripWidth = stripHeight = 0;
    for (auto& name : soundNameCache) name.fill(0);
}

void CSysScreen::OpenWithArg(int) { Open(); }

bool CSysScreen::Open() {
    // The reset clears what an earlier run left. Menu permission and cursor are then saved as they
    // were before the screen touches them, for the closing code to restore.
    Reset();
    savedMenuAllowed = host->GetMenuAllowed();
    savedMsgWndState = uint8_t(host->GetMessageWindowState());
    savedCursor = host->GetCursorShape();
    state = kOpening;
    open = 1;
    return true;
}

// Runs one tick: mouse movement first, then the held buttons, then either the movers or the
// handler of the state. False means that the screen is idle.
bool CSysScreen::Update(uint32_t nowMs, plat::POINT point) {
    now = nowMs;
    // The mouse move below may change the state; this tick runs the state it began in.
    const int32_t tickState = state;
    // lastMousePoint is updated after the call, because OnMouseMove compares the new point with it
    // and would otherwise do nothing.
    if (!SamePoint(point, lastMousePoint)) OnMouseMove(0, point);
    lastMousePoint = point;
    host->ReadHeldButtons(&leftHeld, &rightHeld, &middleHeld);
    // The picture a finished fade ran from is needed no more.
    if (fadeSource && !CrossfadeRunning()) fadeSource.reset();
    // While movers run the state handlers wait, so an opening or closing goes on only after they
    // are done.
    if (moversActive) {
        UpdateMovers();
        return true;
    }
    switch (tickState) {
        case kOpening: OnOpening(); return true;
        case kRunning: OnRunning(); return true;
        case kWaiting: OnWaiting(); return true;
        case kClosing: OnClosing(); return true;
        default: return false;
    }
}

uint32_t CSysScreen::WakeDelay(uint32_t) const {
    // A running screen without movers has nothing to do per tick, so no wake-up is asked for; the
    // other states need further ticks to move on.
    return state == kRunning && !moversActive ? kNoWake : plat::kIdleWaitMs;
}

bool CSysScreen::OnGameLoaded() { return true; }

void CSysScreen::OnOpening() {
    // The state is left at kOpening; a derived screen has to move it on itself, as CSlotScreen
    // does with kRunning.
    hover = focus = keyPressed = kNoButton;
    ClearHeldAndLatch();
}

void CSysScreen::OnRunning() {}
void CSysScreen::OnWaiting() {}

void CSysScreen::ResumeUnderPointer() {
    const int button = HitTest(lastMousePoint);
    DrawButtonHover(button, false);
    // The clicked button is drawn plain only if the pointer is no longer on it, or the highlight
    // just drawn would be lost.
    if (button != lastClicked) DrawButtonNormal(lastClicked, false);
    hover = button;
    FlushDirty();
    state = kRunning;
}
void CSysScreen::OnClosing() {
    // The fade is completed first because Reset releases the planes. After the reset the state is
    // idle and Update returns false.
    EndRunningFade();
    Reset();
}

void CSysScreen::EndRunningFade() {
    if (CrossfadeRunning()) host->GetVram()->FinishEffect();
}

bool CSysScreen::CrossfadeRunning() const {
    const CVramManager* vram = host->GetVram();
    return vram && vram->CurrentEffect() == EffectKind::kCrossfade;
}

bool CSysScreen::FlushDirty() {
    if (!dirty) return false;
    // Drawing may reach past the window; the repaint covers only what is in it.
    plat::RECT rect{std::max(dirtyRect.left, 0), std::max(dirtyRect.top, 0),
                    std::min(dirtyRect.right, kWidth), std::min(dirtyRect.bottom, kHeight)};
    // Cleared before Repaint, which gets a copy, so that drawing done during the repaint would be
    // kept for the next flush.
    ClearDirty();
    if (!rect.IsEmpty()) host->Repaint(rect);
    return true;
}

void CSysScreen::Activate(plat::POINT point) {
    // This point differs from one inside the window, so OnMouseMove looks up the hover anew even
    // if the pointer has not moved.
    lastMousePoint = plat::POINT{-1, -1};
    ClearHeldAndLatch();
    OnMouseMove(0, point);
}

int CSysScreen::HitTest(plat::POINT point) {
    int button = kNoButton;
    // The mask holds one id per pixel, row after row: the entry of (3, 2) is 2 * kWidth + 3.
    // Without a mask, or outside the window, the id is kNoButton, and the filter still has the
    // last word.
    if (hitMask && point.x >= 0 && point.x < kWidth && point.y >= 0 && point.y < kHeight)
        button = hitMask[size_t(point.y) * kWidth + size_t(point.x)];
    return FilterButton(button);
}

// Lets the keyboard take over where the mouse was: a hovered button becomes the start for the
// arrow keys, ahead of an older focus. Without a hover the focus id stays, though its button is
// drawn plain.
void CSysScreen::HoverBecomesFocus() {
    if (focus != kNoButton) DrawButtonNormal(focus, false);
    if (hover != kNoButton) {
        DrawButtonNormal(hover, false);
        focus = hover;
        hover = kNoButton;
    }
}

void CSysScreen::MoveFocus(uint32_t vk) {
    HoverBecomesFocus();
    const int32_t start = focus;
    // Which field of an entry leads on in the key's direction, and which one leads
    // past a disabled button.
    auto next = [vk](const NavEntry& e) -> int32_t {
        switch (vk) {
            case plat::VK_LEFT: return e.left;
            case plat::VK_UP: return e.up;
            case plat::VK_RIGHT: return e.right;
            case plat::VK_DOWN: return e.down;
            default: return -1;
        }
    };
    auto alternate = [vk](const NavEntry& e) -> int32_t {
        switch (vk) {
            case plat::VK_LEFT: return e.altLeft;
            case plat::VK_UP: return e.altUp;
            case plat::VK_RIGHT: return e.altRight;
            case plat::VK_DOWN: return e.altDown;
            default: return -1;
        }
    };
    int32_t target = start;
    if (focus == kNoButton) {
        // With no focus the first arrow key, whichever it is, goes to defaultFocus.
        target = defaultFocus;
    } else if (focus < kNavCount) {
        const int32_t step = next(nav[size_t(focus)]);
        if (step >= 0) target = step;
    }
    // Walk past disabled buttons; a button beyond the table (or none) has no
    // alternates, so the walk ends there.
    for (int steps = 0; FilterButton(target) == kNoButton && steps < kNavCount - 1; ++steps) {
        if (target < 0 || target >= kNavCount) break;
        const int32_t alt = alternate(nav[size_t(target)]);
        if (alt < 0) break;
        target = alt;
        if (target == start) break;
    }
    const int32_t found = FilterButton(target);
    // Drawn even if the focus has not moved, since HoverBecomesFocus has drawn the button plain;
    // the sound is asked for only on a change.
    if (found != kNoButton) DrawButtonHover(found, found != start);
    FlushDirty();
    focus = found;
    hover = kNoButton;
}

int CSysScreen::FilterButton(int button) { return button; }

bool CSysScreen::DropButton(int32_t* button) {
    if (*button == kNoButton) return false;
    DrawButtonNormal(*button, false);
    *button = kNoButton;
    return true;
}

void CSysScreen::ClearHeldAndLatch() { leftHeld = rightHeld = middleHeld = keyLatch = 0; }

void CSysScreen::OnLButtonDown(uint32_t, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || keyLatch) return;
    const int button = HitTest(point);
    bool cleared = DropButton(&focus);
    // DropButton stands left of the || so that it runs even when the focus was dropped already.
    cleared = DropButton(&hover) || cleared;
    if (button != kNoButton) {
        // The press is the click: the release only changes the highlight.
        DrawButtonPressed(button, true);
        FlushDirty();
        // Set before OnClick, so a handler that changes the mode, as CSlotScreen::OpenPanel does,
        // can put its own values here.
        lastClicked = hover = focus = button;
        OnClick(button);
        FlushDirty();
    } else if (cleared) {
        FlushDirty();
    }
}

void CSysScreen::OnLButtonUp(uint32_t, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || keyLatch) return;
    const int button = HitTest(point);
    if (button == kNoButton) {
        DropButton(&hover);
    } else {
        if (hover != kNoButton) DrawButtonNormal(hover, false);
        DrawButtonHover(button, false);
        hover = button;
    }
    FlushDirty();
}

void CSysScreen::OnRButtonDown(uint32_t, plat::POINT) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    DropButton(&hover);
    DropButton(&focus);
    FlushDirty();
}

void CSysScreen::OnRButtonUp(uint32_t, plat::POINT) {}
void CSysScreen::OnMButtonDown(uint32_t, plat::POINT) {}
void CSysScreen::OnMButtonUp(uint32_t, plat::POINT) {}

void CSysScreen::OnMouseMove(uint32_t, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld) return;
    const int button = HitTest(point);
    if (SamePoint(point, lastMousePoint)) return;
    bool changed = false;
    // Moving the mouse takes the focus away from the keyboard.
    if (focus != kNoButton) {
        // Three cases: a focus away from the hover is drawn plain; a focus on the hovered button
        // is drawn plain when the pointer has left it, and the hover is forgotten; if the pointer
        // is still on it, only the focus id goes and the highlight stays.
        if (focus != hover) {
            DrawButtonNormal(focus, false);
        } else if (button != focus) {
            DrawButtonNormal(focus, false);
            hover = kNoButton;
        }
        focus = kNoButton;
        changed = true;
    }
    if (button == kNoButton) {
        changed = DropButton(&hover) || changed;
    } else if (button != hover) {
        if (hover != kNoButton) DrawButtonNormal(hover, false);
        DrawButtonHover(button, true);
        hover = button;
        changed = true;
    }
    if (changed) FlushDirty();
}

void CSysScreen::OnMouseWheel(uint32_t, int32_t, plat::POINT) {}

void CSysScreen::OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || rightHeld) return;
    switch (vk) {
        case plat::VK_TAB: OnTabKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_RETURN:
            // The latch stays set while Enter is held, so its repeats click nothing.
            if (!keyLatch) OnEnterKeyDown(vk, repeat, keyFlags);
            break;
        case plat::VK_CONTROL: OnCtrlKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_ESCAPE: OnEscKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_PRIOR: OnPageUpKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_NEXT: OnPageDownKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_END: OnEndKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_HOME: OnHomeKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_LEFT: OnLeftKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_UP: OnUpKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_RIGHT: OnRightKeyDown(vk, repeat, keyFlags); break;
        case plat::VK_DOWN: OnDownKeyDown(vk, repeat, keyFlags); break;
        default: break;
    }
    // Any key sets the latch, which blocks the mouse buttons until a release. Among the keys only
    // Enter tests it, so held arrow keys go on moving the focus.
    keyLatch = 1;
}

void CSysScreen::OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!open || (state != kRunning && state != kWaiting)) return;
    switch (vk) {
        case plat::VK_TAB: OnTabKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_RETURN: OnEnterKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_CONTROL: OnCtrlKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_ESCAPE: OnEscKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_PRIOR: OnPageUpKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_NEXT: OnPageDownKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_END: OnEndKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_HOME: OnHomeKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_LEFT: OnLeftKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_UP: OnUpKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_RIGHT: OnRightKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_DOWN: OnDownKeyUp(vk, repeat, keyFlags); break;
        case plat::VK_F4: OnF4KeyUp(vk, repeat, keyFlags); break;
        default: break;
    }
    keyLatch = 0;
}

void CSysScreen::OnEscKeyDown(uint32_t, uint32_t, uint32_t) {
    DropButton(&hover);
    DropButton(&focus);
    // A screen without a cancel button passes 255 on; its handlers ignore it.
    DrawButtonPressed(keyPressed, true);
    OnClick(keyPressed);
    // Read after OnClick, which may have changed keyPressed: CSlotScreen::ReturnToList sets it to
    // kNoButton.
    lastClicked = keyPressed;
    FlushDirty();
    keyLatch = 1;
}

void CSysScreen::OnEscKeyUp(uint32_t, uint32_t, uint32_t) {
    keyPressed = kNoButton;
    FlushDirty();
    keyLatch = 0;
}

void CSysScreen::ArrowKeyDown(uint32_t vk) {
    // While Enter, Esc or a page key holds a button in keyPressed, the arrows do not move the
    // focus away from it.
    if (keyPressed == kNoButton) MoveFocus(vk);
}

void CSysScreen::OnUpKeyDown(uint32_t vk, uint32_t, uint32_t) { ArrowKeyDown(vk); }
void CSysScreen::OnDownKeyDown(uint32_t vk, uint32_t, uint32_t) { ArrowKeyDown(vk); }
void CSysScreen::OnLeftKeyDown(uint32_t vk, uint32_t, uint32_t) { ArrowKeyDown(vk); }
void CSysScreen::OnRightKeyDown(uint32_t vk, uint32_t, uint32_t) { ArrowKeyDown(vk); }

void CSysScreen::OnEnterKeyDown(uint32_t, uint32_t, uint32_t) {
    // A keyboard focus goes before the hover. The filter drops a button that has become disabled
    // since it was highlighted.
    keyPressed = FilterButton(focus != kNoButton ? focus : hover);
    if (keyPressed == kNoButton) return;
    DrawButtonPressed(keyPressed, true);
    OnClick(keyPressed);
    lastClicked = keyPressed;
    FlushDirty();
}

void CSysScreen::OnEnterKeyUp(uint32_t, uint32_t, uint32_t) {
    if (keyPressed != kNoButton && state == kRunning) {
        DrawButtonHover(keyPressed, false);
        FlushDirty();
        focus = keyPressed;
    } else {
        focus = kNoButton;
    }
    keyPressed = kNoButton;
}

// These hooks do nothing in the base, so the dispatchers can call them unasked and a derived
// screen overrides just those it answers.
void CSysScreen::OnPageUpKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnPageUpKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnPageDownKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnPageDownKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnF4KeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnTabKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnCtrlKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnHomeKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnEndKeyDown(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnUpKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnDownKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnLeftKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnRightKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnTabKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnCtrlKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnHomeKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnEndKeyUp(uint32_t, uint32_t, uint32_t) {}
void CSysScreen::OnClick(int) {}
void CSysScreen::DrawButtonNormal(int, bool) {}
void CSysScreen::DrawButtonHover(int, bool) {}
void CSysScreen::DrawButtonPressed(int, bool) {}
void CSysScreen::Reserved54(int, int) {}

void CSysScreen::SetString(int i, const char* text) {
    if (!text || i < 0 || i >= kStringCount) return;
    const size_t length = std::char_traits<char>::length(text);
    // Copied before the old text is replaced, so `text` may point into the same entry. A null
    // leaves the entry as it is.
    auto copy = std::make_unique<char[]>(length + 1);
    std::copy(text, text + length + 1, copy.get());
    strings[size_t(i)] = std::move(copy);
}

const char* CSysScreen::GetString(int i) const {
    // Null for an index out of range or an entry never set. The pointer holds until SetString
    // replaces the entry or the screen is destroyed.
    return i >= 0 && i < kStringCount ? strings[size_t(i)].get() : nullptr;
}

void CSysScreen::WidenDirtyRect(const plat::RECT& rect) {
    dirtyRect.left = std::min(dirtyRect.left, rect.left);
    dirtyRect.top = std::min(dirtyRect.top, rect.top);
    dirtyRect.right = std::max(dirtyRect.right, rect.right);
    dirtyRect.bottom = std::max(dirtyRect.bottom, rect.bottom);
}

void CSysScreen::AddDirtyRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    WidenDirtyRect(plat::RECT{l, t, r, b});
    dirty = 1;
}

void CSysScreen::ClearDirty() {
    // An inside-out rectangle, so the first union takes over the new one exactly: adding 10, 20,
    // 50, 60 gives left min(kWidth, 10) = 10 and right max(0, 50) = 50.
    dirtyRect = plat::RECT{kWidth, kHeight, 0, 0};
    dirty = 0;
}

void CSysScreen::SetCursorShape(int number) { host->SetCursorShape(number); }
void CSysScreen::SetMenuAllowed(uint8_t allowed) { host->SetMenuAllowed(allowed); }
