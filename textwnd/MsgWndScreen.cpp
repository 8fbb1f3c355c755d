/*
 * Draws and runs a three-button panel inside its message window's own frame surface. The surfaces
 * and names must be set before Open, which attaches them and stores the button looks in one table,
 * indexed by state row plus strip. OnOpening draws the first looks; after that OnRunning compares
 * the script's skip and auto modes with the looks last drawn, redraws what differs and steps the
 * wait animation. Drawing marks a dirty rectangle that FlushDirty turns into a screen repaint.
 * Clicks send commands, and the skip and auto buttons follow once the script reports the change.
 */
#include "textwnd/MsgWndScreen.h"

#include <algorithm>
#include <cstdio>

#include "graphics/Surface.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndScript.h"

namespace {

constexpr const char* kClickSound = "TITLE01";
constexpr const char* kHoverSound = "TITLE03";
constexpr int kAnimFrames = 5;
constexpr uint32_t kAnimStepSkipping = 50;
constexpr uint32_t kAnimStepWaiting = 100;

void CopyName(char (&to)[CMsgWndScreen::kNameSize], const char* from) {
    // Cuts a long name to 259 characters plus the terminator and turns null into an empty string,
    // which Open takes as nothing to load.
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

int StripOf(int button) {
    switch (button) {
        case CMsgWndScreen::kButtonMenu: return CMsgWndScreen::kStripPart1;
        case CMsgWndScreen::kButtonSkip: return CMsgWndScreen::kStripButtonB;
        case CMsgWndScreen::kButtonAuto: return CMsgWndScreen::kStripButtonA;
        default: return -1;
    }
}

}  // namespace

CMsgWndScreen::CMsgWndScreen(CMsgWndHost* host) : CSysScreen(host), msgHost(host) {
    stateRowNormal = kRowNormal;
    stateRowHover = kRowHover;
    stateRowPressed = kRowPressed;
    stateRowFourth = kRowFourth;
}

CMsgWndScreen::~CMsgWndScreen() = default;

// ---- the skip the buttons show ----

bool CMsgWndScreen::ReadSkipButton() const { return msgHost->SystemData().block.skipButtonKind != 0; }

bool CMsgWndScreen::IsSkipShown() const {
    const CMsgWndScript& script = msgHost->Script();
    if (ReadSkipButton()) return (script.GetSkipModeBits() & 2) != 0;
    return script.IsSkipping(false);
}

bool CMsgWndScreen::IsSkipStoppable() const {
    const CMsgWndScript& script = msgHost->Script();
    // Both bits must be set. With bits equal to 2 the skip is on but the text is unread, so the
    // button looks pressed, yet a click beside the buttons sends nothing.
    if (ReadSkipButton()) return script.GetSkipModeBits() == 3;
    return script.IsSkipping(false);
}

uint32_t CMsgWndScreen::SkipCommand() const { return ReadSkipButton() ? kCmdReadSkip : kCmdMessageSkip; }

// ---- drawing into the frame image ----

void CMsgWndScreen::DrawCell(const ScreenCell& cell) {
    if (cell.width <= 0 || cell.height <= 0) return;
    // Plane 0 is this window's own frame image, attached rather than linked to
    // window 0's, so the panel grows its dirty rectangle itself.
    if (BlitCell(kPlaneFrame, cell))
        AddDirtyRect(cell.dx, cell.dy, cell.dx + cell.width, cell.dy + cell.height);
}

void CMsgWndScreen::DrawImageCell(int plane, int n) {
    ScreenCell cell;
    if (GetCellWithMode(&cell, plane, n, 0)) DrawCell(cell);
}

void CMsgWndScreen::ApplyButtonImage(int32_t row, int button, bool sound) {
    const int strip = StripOf(button);
    if (strip < 0) return;
    int32_t drawRow = row;
    // A skip or auto mode that is on keeps its button pressed.
    if ((row == kRowNormal || row == kRowHover) &&
        ((button == kButtonSkip && skipShownPressed) || (button == kButtonAuto && autoShownPressed)))
        drawRow = kRowPressed;
    // Hover on a skip button that is on is drawn from 14 + 2 = 16, not 7 + 2 = 9. The sound below
    // tests the row asked for, so such a button still sounds on hover.
    const int32_t index = drawRow + strip;
    if (index >= 0 && index < kCellCount) DrawCell(cells[size_t(index)]);
    if (row == kRowHover && sound) PlaySysSound(kHoverSound, false, -1);
}

void CMsgWndScreen::DrawButtonNormal(int button, bool sound) { ApplyButtonImage(kRowNormal, button, sound); }
void CMsgWndScreen::DrawButtonHover(int button, bool sound) { ApplyButtonImage(kRowHover, button, sound); }
void CMsgWndScreen::DrawButtonPressed(int button, bool sound) {
    ApplyButtonImage(kRowPressed, button, sound);
}

// ---- life cycle ----

bool CMsgWndScreen::FailOpen() {
    CSysScreen::Reset();
    return false;
}

bool CMsgWndScreen::Open() {
    animFrame = 1;
    animDeadline = 0;
    // Reopening puts the menu strip back before the planes are dropped.
    if (open) DrawImageCell(kPlanePart1, 1);
    if (!CSysScreen::Open()) return FailOpen();
    if (!AttachSurface(kPlaneFrame, frameImage)) return FailOpen();
    if (partImage1 && hitMaskName[0]) {
        if (!AttachSurface(kPlanePart1, partImage1) || !LoadHitMask(hitMaskName)) return FailOpen();
    }
    if (partImage2 && !AttachSurface(kPlanePart2, partImage2)) return FailOpen();
    if (buttonImageNameB[0] && !LoadPlane(kPlaneButtonB, buttonImageNameB)) return FailOpen();
    if (buttonImageNameA[0] && !LoadPlane(kPlaneButtonA, buttonImageNameA)) return FailOpen();
    // The table is emptied first, so no cell of an earlier opening survives when a plane has no
    // such image now.
    cells.fill(ScreenCell{});
    const int32_t rows[4] = {kRowNormal, kRowHover, kRowPressed, kRowFourth};
    // Image k of a plane goes to row k, so image 3 of the skip strip lands at 14 + 2 = 16, the
    // pressed look. A lookup that fails does not fail Open.
    for (int k = 1; k <= 4; ++k) {
        const int32_t row = rows[k - 1];
        GetCellWithMode(&cells[size_t(row + kStripPart1)], kPlanePart1, k, 0);
        GetCellWithMode(&cells[size_t(row + kStripButtonB)], kPlaneButtonB, k, 0);
        GetCellWithMode(&cells[size_t(row + kStripButtonA)], kPlaneButtonA, k, 0);
    }
    return true;
}

void CMsgWndScreen::OnOpening() {
    const bool skip = IsSkipShown();
    const bool autoMode = msgHost->Script().IsAutoMode();
    // Draws straight from the table, because ApplyButtonImage would go by the shown flags, which
    // may still date from an earlier opening until they are set here.
    DrawCell(cells[size_t((skip ? kRowPressed : kRowNormal) + kStripButtonB)]);
    skipShownPressed = skip ? 1 : 0;
    DrawCell(cells[size_t((autoMode ? kRowPressed : kRowNormal) + kStripButtonA)]);
    autoShownPressed = autoMode ? 1 : 0;
    DrawCell(cells[size_t(kRowNormal + kStripPart1)]);
    CSysScreen::OnOpening();
    state = kRunning;
}

void CMsgWndScreen::OnRunning() {
    const CMsgWndScript& script = msgHost->Script();
    const bool skip = script.IsKeySkip() || script.IsShiftSkip() || IsSkipShown();
    const bool autoMode = script.IsAutoMode();
    bool changed = false;

    // A button whose mode went off shows its hover look when the cursor is on it.
    auto follow = [&](int button, int32_t strip, bool on, uint8_t* shown) {
        if (on == (*shown != 0)) return;
        int32_t row = kRowPressed;
        if (!on) row = HitTest(msgHost->GetCursorClientPos()) == button ? kRowHover : kRowNormal;
        // Goes past ApplyButtonImage: the shown flag still holds the old value here, so a request
        // for the normal row would come out pressed.
        DrawCell(cells[size_t(row + strip)]);
        *shown = on ? 1 : 0;
        changed = true;
    };
    follow(kButtonSkip, kStripButtonB, skip, &skipShownPressed);
    follow(kButtonAuto, kStripButtonA, autoMode, &autoShownPressed);

    if (script.IsWaitingForClick() || skip) {
        // animFrame is the next image to draw. After image 5 it becomes 6, and the next pass
        // through here wraps it to 1.
        if (animFrame < 1 || animFrame > kAnimFrames) animFrame = 1;
        if (plat::TimeDiff(now, animDeadline) > 0) {
            DrawImageCell(kPlanePart2, animFrame);
            ++animFrame;
            animDeadline = now + (skip ? kAnimStepSkipping : kAnimStepWaiting);
            changed = true;
        }
    } else {
        DrawImageCell(kPlanePart2, 1);
        changed = true;
    }

    if (!rightHeld) {
        const plat::POINT point = msgHost->GetCursorClientPos();
        // Movement is found by comparing cursor positions. lastMouse stands still while rightHeld
        // is set, so a move made meanwhile is reported on the first tick after it clears.
        if (point.x != lastMouse.x || point.y != lastMouse.y) CSysScreen::OnMouseMove(0, point);
        lastMouse = point;
    }
    if (changed) FlushDirty();
}

uint32_t CMsgWndScreen::WakeDelay(uint32_t now) const {
    const uint32_t base = CSysScreen::WakeDelay(now);
    if (base != kNoWake || state != kRunning) return base;
    const CMsgWndScript& script = msgHost->Script();
    if (!script.IsWaitingForClick() && !script.IsKeySkip() && !script.IsShiftSkip() && !IsSkipShown())
        return kNoWake;
    // The wait animation steps once the time is past its deadline.
    return uint32_t(std::max(0, plat::TimeDiff(animDeadline, now) + 1));
}

void CMsgWndScreen::OnClosing() {
    DrawImageCell(kPlanePart1, 1);
    CSysScreen::OnClosing();
}

bool CMsgWndScreen::FlushDirty() {
    // True means something was dirty, even when clipping leaves nothing to repaint. With the panel
    // at 100,40, a rectangle from 10,5 to 60,25 repaints 110,45 to 160,65.
    if (!dirty) return false;
    // The dirty rectangle is in window coordinates; the repaint is on the screen.
    plat::RECT rect{std::max(dirtyRect.left + posX, 0), std::max(dirtyRect.top + posY, 0),
                    std::min(dirtyRect.right + posX, kWidth), std::min(dirtyRect.bottom + posY, kHeight)};
    // Left inside out as the empty starting value. The reset comes before Repaint, so it cannot
    // wipe out a cell drawn during that call.
    dirtyRect = plat::RECT{kWidth, kHeight, 0, 0};
    dirty = 0;
    if (!rect.IsEmpty()) msgHost->Repaint(rect);
    return true;
}

// ---- input ----

int CMsgWndScreen::FilterButton(int button) {
    return button == kButtonMenu || button == kButtonSkip || button == kButtonAuto ? button : kNoButton;
}

void CMsgWndScreen::OnLButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || keyLatch) return;
    // A click beside the buttons ends a running skip when the script allows it.
    if (msgHost->Settings().panelSwitch && HitTest(point) == kNoButton && IsSkipStoppable())
        msgHost->SendCommand(SkipCommand());
    CSysScreen::OnLButtonDown(flags, point);
}

void CMsgWndScreen::OnRButtonDown(uint32_t, plat::POINT) {}
void CMsgWndScreen::OnKeyDown(uint32_t, uint32_t, uint32_t) {}

void CMsgWndScreen::OnClick(int button) {
    switch (button) {
        case kButtonMenu:
            PlaySysSound(kClickSound, false, -1);
            // The menu button has no mode for OnRunning to follow, so its normal look is restored
            // here, before the menu screen opens.
            ApplyButtonImage(kRowNormal, kButtonMenu, false);
            msgHost->OpenMenuScreen();
            break;
        case kButtonSkip:
            PlaySysSound(kClickSound, false, -1);
            // No look is changed here; OnRunning redraws the button once the script reports
            // another mode.
            msgHost->SendCommand(SkipCommand());
            break;
        case kButtonAuto:
            PlaySysSound(kClickSound, false, -1);
            msgHost->SendCommand(kCmdAutoMode);
            break;
        default: break;
    }
}

// ---- settings from the frame layer ----

void CMsgWndScreen::SetPosition(int32_t newX, int32_t newY) {
    posX = newX;
    posY = newY;
}

void CMsgWndScreen::SetFrame(const char*, CSurface* frame, int32_t, int32_t, CSurface* part1,
                             const char* maskName, CSurface* part2) {
    // Takes effect at the next Open, which attaches these surfaces. The frame name, width and
    // height are ignored.
    frameImage = frame;
    partImage1 = part1;
    partImage2 = part2;
    CopyName(hitMaskName, maskName);
}

void CMsgWndScreen::SetButtonImageNames(const char* nameA, const char* nameB) {
    if (nameA) CopyName(buttonImageNameA, nameA);
    if (nameB) CopyName(buttonImageNameB, nameB);
}
