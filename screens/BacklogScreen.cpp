/*
 * Shows the message log as rows of past pages over a snapshot of the game's picture, with voice
 * icons, two arrows and a draggable knob. Open gathers the planes and silences looping effects,
 * OnOpening composes the picture and fades it in, and OnClosing fades the game back and resumes
 * the loops. Input handlers change top, the log page in the first row, and DrawPage redraws
 * everything from top and count. Close only sets the closing state; the restoring is left to
 * OnClosing. A page here is one log entry filling one row, not a screenful.
 */
#include "screens/BacklogScreen.h"

#include <algorithm>

#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {

// kPlaneClean holds the empty page panel at its own origin, so reads from it subtract the panel's
// screen position. kPlaneGame keeps the picture that OnClosing fades back to.
constexpr int kPlanePage = 1, kPlaneParts = 2, kPlaneCompose = 3, kPlaneClean = 4, kPlaneStrip = 5,
              kPlaneGame = 6;
// The values index a button's cells and are also added to icon and knob cell numbers, so their
// order must match the order of the cells in the parts picture.
constexpr int kLookNormal = 0, kLookHover = 1, kLookPressed = 2;
constexpr int kKnobNormal = 1, kKnobPressed = 3;
// Three looks for each of eight icons take cells 10 to 33 of the parts picture.
constexpr int32_t kFirstIconCell = 10, kIconCellsPerSpeaker = 3, kSpeakerIcons = 8;
constexpr int32_t kTextSize = 14, kTextSpacing = 1, kTextExtraHeight = 2;
constexpr uint32_t kTextColour = 0xFFFFFF, kShadowColour = 0x000050;
// The knob follows the mouse by its middle: the mouse is this far below its top.
constexpr int32_t kDragGrip = 24, kDragLowest = 364;
constexpr int kRecordUp = 0, kRecordDown = 1;
constexpr int kLoopingChannels = sound_channel::kEffectCount;

// Null when the host has no sound manager, so callers test the result before using it.
CDSoundMgr* DSoundOf(CSysScreenHost& host) {
    CSoundEffectMgr* manager = host.GetSoundMgr();
    return manager ? manager->GetDSoundMgr() : nullptr;
}

}  // namespace

CBacklogScreen::CBacklogScreen(CSysScreenMgr& mgr) : CSysScreen(&mgr.Host().ScreenHost()) {}

// Speaker -1 pressed: -1 % 8 is -1, adding 8 gives icon 7, and the cell is 10 + 3 * 7 + 2 = 33.
int32_t CBacklogScreen::IconCell(int32_t speakerId, int look) {
    // A negative speaker (-1 is "none") folds onto the eight icons like the others.
    const int32_t icon = ((speakerId % kSpeakerIcons) + kSpeakerIcons) % kSpeakerIcons;
    return kFirstIconCell + kIconCellsPerSpeaker * icon + look;
}

// Inverse of KnobY: turns a mouse height into the page for the first row. With fewer than two
// pages there is nowhere to scroll, so the answer is 0.
int32_t CBacklogScreen::TopForDrag(int32_t pages, int32_t mouseY) {
    if (pages < 2) return 0;
    // The limit applies after the grip is taken off, so every mouseY from 388 on gives 364.
    const int32_t y = std::min(mouseY - kDragGrip, kDragLowest);
    // Multiplying before dividing keeps the integer division from losing small movements; a mouse
    // above the travel counts as its start.
    const int32_t page = (pages - 1) * std::max(y - kKnobTop, 0) / kKnobTravel;
    // The lowest grip lies a little past the travel: it still means the newest page.
    return std::clamp(page, 0, pages - 1);
}

// Spreads the pages evenly over the travel, page 0 at the top and the last at the end. The test
// for fewer than two pages also keeps pages - 1 from being a zero divisor.
int32_t CBacklogScreen::KnobY(int32_t first, int32_t pages) {
    return pages < 2 ? kKnobTop : kKnobTop + first * kKnobTravel / (pages - 1);
}

// Decides whether a row gets an icon and accepts clicks. The range test comes first, so the log is
// asked only about pages below count.
bool CBacklogScreen::HasVoice(int32_t page) {
    CVramManager* vram = Host().GetVram();
    if (page < 0 || page >= count || !vram || !DSoundOf(Host()) || !Host().Settings().voiceAvailable)
        return false;
    // Zeroed beforehand, so a page that writes no name reads as having no voice.
    char name[16] = {};
    vram->WndGetLogPageVoice(page, name);
    return name[0] != '\0';
}

// Suspends the looping effect channels for the backlog's lifetime, or resumes them. Resuming skips
// channels that do not loop or are already playing.
void CBacklogScreen::HoldLoops(bool suspend) {
    CDSoundMgr* dsound = DSoundOf(Host());
    if (!dsound) return;
    for (int channel = 0; channel < kLoopingChannels; ++channel) {
        if (suspend)
            dsound->SuspendIfLooping(channel);
        else if (dsound->GetLoopFlag(channel) && !dsound->IsPlaying(channel))
            dsound->ResumeIfLooping(channel);
    }
}

bool CBacklogScreen::Open() {
    CVramManager* vram = Host().GetVram();
    // The log is laid out again before its pages are counted, so count describes the new layout.
    if (vram) vram->WndRelayoutLog();
    top = 0;
    count = vram ? vram->WndGetLogPageCount() : 0;
    dragging = 0;
    buttons.fill(ButtonImages{});
    if (!CSysScreen::Open()) return false;
    ScreenCell page{};
    // The chain stops at the first failure. The page picture must be loaded before its cell is
    // read, and that cell gives the size of the strip plane.
    const bool built = AttachPlane(0, kPlaneSnapshot) && LoadPlane(kPlanePage, kPagePicture) &&
                       LoadPlane(kPlaneParts, kPartsPicture) && CreatePlane(kPlaneCompose, kWidth, kHeight) &&
                       CreatePlane(kPlaneClean, kWidth, kHeight) &&
                       CreatePlane(kPlaneGame, kWidth, kHeight) && GetCell(&page, kPlanePage, 1) &&
                       CreatePlane(kPlaneStrip, page.width, page.height) && LoadHitMask(kHitMask);
    if (!built) {
        Reset();
        return false;
    }
    SetButtonStateImages(&buttons[kRecordUp], kPlaneCompose, kPlaneParts, 4, 5, 6, -1);
    SetButtonStateImages(&buttons[kRecordDown], kPlaneCompose, kPlaneParts, 7, 8, 9, -1);
    // Done last, so the failure returns above have no loops to resume.
    HoldLoops(true);
    return true;
}

void CBacklogScreen::OnOpening() {
    // Keeps the game's picture before the fade below covers plane 0.
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneGame, 0, 0);
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    BlitImageCell(kPlaneCompose, 1, kPlanePage, 1);
    if (!ComposeButton(kPlaneStrip, &buttons[kRecordUp]) ||
        !ComposeButton(kPlaneStrip, &buttons[kRecordDown])) {
        // Opened without its parts: the manager pops the screen at its next tick.
        HoldLoops(false);
        Reset();
        return;
    }
    ScreenCell page{};
    GetCell(&page, kPlanePage, 1);
    // Taken before any text or icon is drawn, so this copy can erase them later.
    Blit(0, kPlaneCompose, page.dx, page.dy, page.width, page.height, kPlaneClean, 0, 0);
    pageOrigin = plat::POINT{page.dx, page.dy};
    pageBackground = ScreenCell{0, page.dx, page.dy, 0, 0, page.width, page.height, kPlaneClean};
    for (int row = 0; row < kRows; ++row) {
        // Each rectangle pairs an icon's place on the screen with the same spot on the clean
        // plane, which is shifted by the panel's position.
        const int32_t y = kIconY + kRowStep * row;
        rowIcons[size_t(row)] =
            ScreenCell{0, kIconX, y, kIconX - page.dx, y - page.dy, kIconW, kIconH, kPlaneClean};
    }
    // Opens at the newest end of the log. DrawPage works off screen on the compose plane, and the
    // fade then brings the finished picture in.
    top = LastTop();
    DrawPage(kPlaneCompose, kKnobNormal, kLookNormal, kLookNormal);
    SetCursorShape(3);
    SetMenuAllowed(0);
    gameShown = 0;
    FadeBlit(kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, kFadeMs);
    CSysScreen::OnOpening();
    state = kRunning;
}

void CBacklogScreen::OnClosing() {
    gameShown = 1;
    SetMenuAllowed(savedMenuAllowed);
    SetCursorShape(savedCursor);
    // A replayed voice ends with the backlog.
    if (CDSoundMgr* dsound = DSoundOf(Host())) dsound->StopChannel(sound_channel::kScreenVoiceTest, 0);
    FadeBlit(kPlaneGame, 0, 0, kWidth, kHeight, 0, 0, kFadeMs);
    // Loops come back only after the fade to the game's picture.
    HoldLoops(false);
    CSysScreen::OnClosing();
}

void CBacklogScreen::Close() {
    PlaySysSound("TITLE02", true, Host().Settings().seLevel);
    state = kClosing;
}

// The cell is fetched before anything is drawn, so a failed lookup leaves the row as it was. The
// clean background goes down first so that the previous look does not show through.
void CBacklogScreen::DrawIcon(int plane, int row, int look) {
    CVramManager* vram = Host().GetVram();
    ScreenCell icon{};
    if (!vram ||
        !GetCellWithMode(&icon, kPlaneParts, IconCell(vram->WndGetLogPageSpeaker(top + row), look), 1))
        return;
    BlitCell(plane, rowIcons[size_t(row)]);
    BlitCellAt(icon, plane, kIconX, kIconY + kRowStep * row);
}

// Clears only the groove at the knob's current position. A knob that has moved needs DrawPage,
// whose full background removes the old one.
void CBacklogScreen::DrawKnob(int plane, int cell) {
    ScreenCell knob{};
    if (!GetCellWithMode(&knob, kPlaneParts, cell, 1)) return;
    const int32_t y = KnobY(top, count);
    // The groove under the knob comes back from the clean page first.
    Blit(0, kPlaneClean, kKnobX - pageOrigin.x, y - pageOrigin.y, knob.width, knob.height, plane, kKnobX, y);
    BlitCellAt(knob, plane, kKnobX, y);
}

// Rebuilds the whole panel from top and count, with every voice icon in its normal look. Callers
// that want a lit icon must draw it afterwards.
void CBacklogScreen::DrawPage(int plane, int knobCell, int upLook, int downLook) {
    // Near the end fewer rows remain: with count 10 and top 8, at most two are drawn.
    const int32_t rows = std::clamp(count - top, 0, kRows);
    BlitCell(plane, pageBackground);
    for (int row = 0; row < rows; ++row) {
        const int32_t page = top + row;
        DrawLogText(page, plane, kTextX, kTextY + kRowStep * row, kTextSize, kTextColour, kShadowColour,
                    kTextSpacing, kTextExtraHeight);
        if (HasVoice(page)) DrawIcon(plane, row, kLookNormal);
    }
    if (count < 2) return;
    BlitCell(plane, buttons[kRecordUp].cells[size_t(upLook)]);
    BlitCell(plane, buttons[kRecordDown].cells[size_t(downLook)]);
    DrawKnob(plane, knobCell);
}

int CBacklogScreen::FilterButton(int button) {
    if (button >= 0 && button < kRows) return HasVoice(top + button) ? button : kNoButton;
    // Without a second page there is nothing to scroll: no buttons and no bar.
    if (button >= kButtonUp && button <= kButtonDown) return count < 2 ? kNoButton : button;
    return kNoButton;
}

void CBacklogScreen::DrawLook(int button, int look, bool sound) {
    bool drawn = false;
    if (button >= 0 && button < kRows) {
        if (!HasVoice(top + button)) return;
        DrawIcon(0, button, look);
        drawn = true;
    } else if ((button == kButtonUp || button == kButtonDown) && count >= 2) {
        BlitCell(0, buttons[button == kButtonUp ? kRecordUp : kRecordDown].cells[size_t(look)]);
        drawn = true;
    } else if (button == kButtonBar && count >= 2) {
        // Looks 0, 1 and 2 give knob cells 1, 2 and 3. The bar leaves drawn false, so hovering
        // over it makes no sound.
        DrawKnob(0, kKnobNormal + look);
    }
    if (drawn && sound && look == kLookHover) PlaySysSound("TITLE03", true, Host().Settings().seLevel);
}

void CBacklogScreen::DrawButtonNormal(int button, bool sound) { DrawLook(button, kLookNormal, sound); }
void CBacklogScreen::DrawButtonHover(int button, bool sound) { DrawLook(button, kLookHover, sound); }
void CBacklogScreen::DrawButtonPressed(int button, bool sound) { DrawLook(button, kLookPressed, sound); }

void CBacklogScreen::OnClick(int button) {
    if (button >= 0 && button < kRows) {
        // Rows without a voice are refused by the filter; a direct call is refused here.
        CVramManager* vram = Host().GetVram();
        if (!vram || !HasVoice(top + button)) return;
        char name[16] = {};
        vram->WndGetLogPageVoice(top + button, name);
        PlayVoiceSound(name, false, Host().Settings().voiceLevel);
    } else if (button == kButtonUp && count >= 2) {
        top = std::max(top - 1, 0);
        // The page is redrawn with the clicked arrow still pressed; the normal look follows
        // separately.
        DrawPage(0, kKnobNormal, kLookPressed, kLookNormal);
    } else if (button == kButtonDown && count >= 2) {
        // With count 5 and top 4 the minimum holds top at 4.
        top = std::min(top + 1, count - 1);
        DrawPage(0, kKnobNormal, kLookNormal, kLookPressed);
    }
}

// Plays a mouse click for the wheel and the arrow keys. Each flush shows one stage: the pressed
// button, the scrolled page, the released button.
void CBacklogScreen::PressAndRelease(int button) {
    DrawButtonPressed(button, false);
    FlushDirty();
    OnClick(button);
    FlushDirty();
    DrawButtonNormal(button, false);
    FlushDirty();
}

// Accepts any target, negative ones included, because it clamps before drawing.
void CBacklogScreen::ScrollTo(int32_t newTop) {
    top = std::clamp(newTop, 0, LastTop());
    DrawPage(0, kKnobNormal, kLookNormal, kLookNormal);
    FlushDirty();
}

// Leaves the flush to the caller.
void CBacklogScreen::DragTo(int32_t mouseY) {
    top = TopForDrag(count, mouseY);
    DrawPage(0, kKnobPressed, kLookNormal, kLookNormal);
}

void CBacklogScreen::OnLButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || keyLatch) return;
    // A press anywhere on the bar moves the knob there at once and starts a drag.
    if (HitTest(point) == kButtonBar) {
        DragTo(point.y);
        dragging = 1;
    } else {
        dragging = 0;
    }
    CSysScreen::OnLButtonDown(flags, point);
    FlushDirty();
}

void CBacklogScreen::OnMouseMove(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld) return;
    // The base class is not told of moves during a drag, so hover handling stays out of it.
    if (leftHeld && dragging) {
        // The knob follows the mouse wherever it goes while the button is held.
        DragTo(point.y);
        FlushDirty();
    } else if (leftHeld) {
        CSysScreen::OnMouseMove(flags, point);
    } else {
        CSysScreen::OnMouseMove(flags, point);
        // A move without the button held ends the drag.
        dragging = 0;
    }
}

// Only the sign of delta counts, so one message scrolls by a single page however large the delta.
// Scrolling down at the last page closes the backlog.
void CBacklogScreen::OnMouseWheel(uint32_t, int32_t delta, plat::POINT) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || rightHeld || keyLatch) return;
    if (delta < 0) {
        if (AtLastPage())
            Close();
        else
            PressAndRelease(kButtonDown);
    } else if (delta > 0 && top > 0) {
        PressAndRelease(kButtonUp);
    }
    // The rows may have moved under the mouse: what is under it now is lit.
    const int button = HitTest(lastMousePoint);
    if (hover != kNoButton && hover != button) DrawButtonNormal(hover, false);
    hover = button;
    // Drawn even when the button is unchanged, because the page redraw has put it back to normal.
    // No sound, so that scrolling does not trigger the hover effect.
    if (button != kNoButton) DrawButtonHover(button, false);
    FlushDirty();
}

void CBacklogScreen::OnRButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    CSysScreen::OnRButtonDown(flags, point);
    Close();
    FlushDirty();
}

void CBacklogScreen::OnEscKeyDown(uint32_t, uint32_t, uint32_t) { Close(); }

void CBacklogScreen::OnUpKeyDown(uint32_t, uint32_t, uint32_t) {
    if (top > 0) PressAndRelease(kButtonUp);
}

void CBacklogScreen::OnDownKeyDown(uint32_t, uint32_t, uint32_t) {
    // Past the newest page the backlog is done, also when it holds a single page.
    if (AtLastPage())
        Close();
    else
        PressAndRelease(kButtonDown);
}

// From a top smaller than kRows the target is negative, and ScrollTo turns it into 0.
void CBacklogScreen::OnPageUpKeyDown(uint32_t, uint32_t, uint32_t) { ScrollTo(top - kRows); }

void CBacklogScreen::OnPageDownKeyDown(uint32_t, uint32_t, uint32_t) {
    if (AtLastPage())
        Close();
    else
        ScrollTo(top + kRows);
}

void CBacklogScreen::OnHomeKeyUp(uint32_t, uint32_t, uint32_t) { ScrollTo(0); }
void CBacklogScreen::OnEndKeyUp(uint32_t, uint32_t, uint32_t) { ScrollTo(LastTop()); }
