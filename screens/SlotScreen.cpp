/*
 * Shows save slots as a paged list with a detail panel over it, and turns clicks, the wheel and
 * keys into page changes, panels and closing. Open records which slots are used and loads the
 * pictures; the opening tick then runs BuildPage, which composes rows and button looks in the work
 * strip. From there ComposeList assembles a page off screen out of buttonCells and a fade brings
 * it up. OnClick acts by mode, so mode, page, selected and the loaded hit mask have to change
 * together, as OpenPanel and ReturnToList do.
 */
#include "screens/SlotScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/GameAppSettings.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"

namespace {

constexpr int32_t kTextHeight = 14;
constexpr uint32_t kTextColour = 0x961808, kShadowColour = 0xD2B4B4;
// Cell numbers in the parts picture. A button owns three cells in a row, normal, hover and
// pressed: close has 16 to 18, the panel's first button 19 to 21, and the third tab starts at 1 +
// 3 * 2 = 7.
constexpr int kTabFirstCell = 1, kCloseCell = 16, kOkCell = 19, kBackCell = 22, kBadgeCell = 25,
              kFrameCell = 27, kSixthTabCell = 28;
// A look is both the offset from a button's first cell and the row of buttonCells, so the hover
// look of kClose sits at index 19 * 1 + 15 = 34.
constexpr int kLookNormal = 0, kLookHover = 1, kLookPressed = 2;

// CP932: the bytes that begin a two-byte character.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The bytes of `text` (of `length`) that fit into `maxBytes` without cutting a
// two-byte character.
size_t FittingBytes(const char* text, size_t length, size_t maxBytes) {
    // With a limit of 26, 25 single bytes followed by a two-byte character end at 25, because 25 +
    // 2 passes the limit.
    size_t at = 0;
    while (at < length) {
        const size_t step = IsLeadByte(uint8_t(text[at])) && at + 1 < length ? 2 : 1;
        if (at + step > maxBytes) break;
        at += step;
    }
    return at;
}

// Fills `lines` from `text`, each line as many whole characters as fit.
void FlowLines(const char* text, std::string* lines, int count) {
    // The length is capped at the field size, so a text that fills its 80 bytes without a
    // terminator is not read past its end.
    size_t length = strnlen(text, SaveSlotInfo::kLineBytes);
    for (int i = 0; i < count && length > 0; ++i) {
        const size_t n = FittingBytes(text, length, CSlotScreen::kLineBytes);
        if (n == 0) break;
        lines[i].assign(text, n);
        text += n;
        length -= n;
    }
}

// The first cell of a button's three looks in the parts picture, -1 for none.
int FirstCellOf(int button) {
    const int tabPage = CSlotScreen::PageOfTab(button);
    if (tabPage >= 0 && tabPage <= 4) return kTabFirstCell + 3 * tabPage;
    switch (button) {
        case CSlotScreen::kClose: return kCloseCell;
        case CSlotScreen::kSixthTab: return kSixthTabCell;
        case CSlotScreen::kPanelOk: return kOkCell;
        case CSlotScreen::kPanelBack: return kBackCell;
        default: return -1;
    }
}

}  // namespace

std::array<std::string, 3> SlotTextLines(const SaveSlotInfo& info, bool titleFirst) {
    std::array<std::string, 3> lines;
    if (titleFirst) {
        const size_t length = strnlen(info.title, SaveSlotInfo::kLineBytes);
        lines[0].assign(info.title, FittingBytes(info.title, length, CSlotScreen::kLineBytes));
        FlowLines(info.excerpt, &lines[1], 2);
    } else {
        FlowLines(info.excerpt, &lines[0], 3);
    }
    return lines;
}

CSlotScreen::CSlotScreen(CSysScreenMgr& mgr, const Config& config)
    : CSysScreen(&mgr.Host().ScreenHost()), mgr(mgr), config(config) {
    // At most 60 / 10 = 6 pages and at least one: SlotCount then never exceeds the `used` and
    // thumbCells arrays, and NeighbourTab never divides by zero.
    this->config.pageCount = std::clamp(config.pageCount, 1, kMaxSlots / kSlotsPerPage);
    stateRowNormal = 0;
    stateRowHover = kButtonCount;
    stateRowPressed = 2 * kButtonCount;
    stateRowFourth = 3 * kButtonCount;
}

int CSlotScreen::PageOfTab(int button) {
    if (button >= kFirstTab && button < kFirstTab + 5) return button - kFirstTab;
    return button == kSixthTab ? 5 : -1;
}

CSaveSlotAccess* CSlotScreen::Slots() const { return Host().SaveSlots(); }

bool CSlotScreen::Open() {
    if (!CSysScreen::Open()) return false;
    mode = kModeList;
    CSaveSlotAccess* slots = Slots();
    lastSaved = slots ? slots->FindLatest() : -1;
    if (lastSaved >= SlotCount()) lastSaved = -1;
    // Truncated toward zero: without a save the list opens on the first page.
    page = std::clamp(lastSaved / kSlotsPerPage, 0, PageCount() - 1);
    used.fill(0);
    // The used flags are read once here and IsSlotUsed answers from this copy, so a slot saved
    // while the screen is open needs its flag set as well.
    for (int slot = 0; slot < SlotCount(); ++slot) {
        used[size_t(slot)] = slots && slots->IsUsed(slot) ? 1 : 0;
        // The strip is filled when the game starts; a save made since then by the
        // script or a quick save would otherwise show an old picture.
        if (used[size_t(slot)]) slots->ReloadThumbnail(slot);
    }
    LoadResources();
    return true;
}

void CSlotScreen::LoadResources() {
    // A missing picture has been reported by LoadPlane; the screen opens anyway
    // and what it would have drawn from that plane stays undrawn.
    AttachPlane(kPlaneScreen, kPlaneSnapshot);
    LoadPlane(kPlaneBackground, config.background);
    LoadPlane(kPlaneParts, kPartsPicture);
    AttachPlane(kPlaneThumbs, kPlaneThumbnails);
    // The strip holds the ten rows of one page in its top 10 * 84 = 840 lines, then the button
    // bands from kBandTop on.
    CreatePlane(kPlaneStrip, kStripWidth, kStripHeight);
    CreatePlane(kPlaneGame, kWidth, kHeight);
    CreatePlane(kPlaneCompose, kWidth, kHeight);
    AttachPlane(kPlaneVram, kPlaneVramSlot0);
    LoadPlane(kPlanePanel, config.panel);
    if (config.overwritePanel) LoadPlane(kPlaneOverwrite, config.overwritePanel);
    CreatePlane(kPlaneList, kWidth, kHeight);
    // The mask decides which ids HitTest finds; OpenPanel exchanges it for the panel's and
    // ReturnToList puts it back.
    LoadHitMask(kListMask);
    // Up and down walk the slots column by column and on through the tabs and
    // close; left and right walk the slots in reading order.
    static constexpr uint8_t kSlotNav[14][4] = {
        {15, 1, 15, 5}, {0, 2, 5, 6},     {1, 3, 6, 7},     {2, 4, 7, 8},     {3, 5, 8, 9},
        {4, 6, 0, 1},   {5, 7, 1, 2},     {6, 8, 2, 3},     {7, 9, 3, 4},     {8, 10, 4, 10},
        {9, 11, 9, 11}, {10, 12, 10, 12}, {11, 13, 11, 13}, {12, 14, 12, 14},
    };
    // The alternates repeat the main directions, so a walk past a disabled button goes on the same
    // way.
    auto set = [this](int i, int up, int down, int left, int right) {
        SetNavEntry(i, up, down, left, right, up, down, left, right);
    };
    for (int i = 0; i < 14; ++i) set(i, kSlotNav[i][0], kSlotNav[i][1], kSlotNav[i][2], kSlotNav[i][3]);
    // With six pages the order is 14, 16, 15, the sixth tab between the fifth and close; with
    // fewer, tab 14 leads straight to close and nothing leads to 16.
    if (IsLiveButton(kSixthTab)) {
        set(14, 13, 16, 13, 16);
        set(15, 16, 0, 16, 0);
        set(16, 14, 15, 14, 15);
    } else {
        set(14, 13, 15, 13, 15);
        set(15, 14, 0, 14, 0);
        set(16, 0, 0, 0, 0);
    }
    set(kPanelOk, 18, 18, 18, 18);
    set(kPanelBack, 17, 17, 17, 17);
}

bool CSlotScreen::IsLiveButton(int button) const {
    if (button >= 0 && button < kSlotsPerPage) return true;
    const int tabPage = PageOfTab(button);
    if (tabPage >= 0) return tabPage < PageCount();
    return button == kClose || button == kPanelOk || button == kPanelBack;
}

void CSlotScreen::OnOpening() {
    BuildPage();
    CSysScreen::OnOpening();
    state = kRunning;
}

void CSlotScreen::BuildPage() {
    // The game picture is kept before anything is drawn over it; FinishClose fades back to this
    // copy.
    Blit(0, kPlaneScreen, 0, 0, kWidth, kHeight, kPlaneGame, 0, 0);
    Blit(0, kPlaneScreen, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    // The thumbnails stand in one column, one per slot; the target is the row inside the strip.
    // Slot 23 is read from 23 * kThumbHeight and lands at y 84 * 3 + 6 = 258.
    for (int i = 0; i < kMaxSlots; ++i)
        thumbCells[size_t(i)] = ScreenCell{0,
                                           kThumbX,
                                           kRowStep * (i % kSlotsPerPage) + kThumbY,
                                           0,
                                           CSysScreenMgr::kThumbHeight * i,
                                           CSysScreenMgr::kThumbWidth,
                                           CSysScreenMgr::kThumbHeight,
                                           kPlaneThumbs};
    for (int k = 0; k < kSlotsPerPage; ++k) {
        const plat::POINT at = RowPosition(k);
        // A frame carries its screen position, a badge its position in the strip: the hover frame
        // goes straight on the screen, while the badge becomes part of the row picture. Row 7 has
        // its frame at x 12 + 312 = 324, y 54 + 84 * 2 = 222.
        ScreenCell& frame = frameCells[size_t(k)];
        frame = ScreenCell{};
        GetCellWithMode(&frame, kPlaneParts, kFrameCell, 1);
        frame.dx = at.x;
        frame.dy = at.y;
        ScreenCell& badge = badgeCells[size_t(k)];
        badge = ScreenCell{};
        GetCellWithMode(&badge, kPlaneParts, kBadgeCell, 1);
        badge.dx = kBadgeX;
        badge.dy = kRowStep * k + kBadgeY;
    }
    for (int k = 0; k < kSlotsPerPage; ++k) {
        DrawSlot(page * kSlotsPerPage + k);
        const plat::POINT at = RowPosition(k);
        // A row's cell points at its place in the strip rather than at a slot; redrawing the strip
        // for another page changes what the cell shows without touching the cell.
        ButtonCell(kLookNormal, k) = ScreenCell{0,
                                                at.x,
                                                at.y,
                                                0,
                                                kRowStep * k,
                                                frameCells[size_t(k)].width,
                                                frameCells[size_t(k)].height,
                                                kPlaneStrip};
    }
    // Every look of the other buttons composed once over what lies under it, one
    // band of three looks side by side per button.
    int32_t bandTop = kBandTop;
    for (int b = kFirstTab; b < kButtonCount; ++b) {
        if (!IsLiveButton(b)) continue;
        const int under = b == kPanelOk || b == kPanelBack ? kPlanePanel : kPlaneBackground;
        int32_t x = 0, lastHeight = 0;
        for (int look = kLookNormal; look <= kLookPressed; ++look) {
            ScreenCell cell{};
            if (!GetCellWithMode(&cell, kPlaneParts, FirstCellOf(b) + look, 1)) continue;
            Blit(0, under, cell.dx, cell.dy, cell.width, cell.height, kPlaneStrip, x, bandTop);
            BlitCellAt(cell, kPlaneStrip, x, bandTop);
            ButtonCell(look, b) =
                ScreenCell{0, cell.dx, cell.dy, x, bandTop, cell.width, cell.height, kPlaneStrip};
            x += cell.width;
            lastHeight = cell.height;
        }
        bandTop += lastHeight;
    }
    // Only a screen with an overwrite panel gets the reduced game picture, and only if it still
    // fits below the bands. It takes the entry after the 60 slots, with the panel position already
    // in the cell, so OpenPanel can draw it with BlitCell.
    gameThumbCell = -1;
    if (config.overwritePanel && bandTop + CSysScreenMgr::kThumbHeight <= kStripHeight &&
        StretchBlitPlane(kPlaneVram, 0, 0, kWidth, kHeight, kPlaneStrip, 0, bandTop,
                         CSysScreenMgr::kThumbWidth, CSysScreenMgr::kThumbHeight)) {
        gameThumbCell = kMaxSlots;
        thumbCells[size_t(kMaxSlots)] = ScreenCell{0,
                                                   kPanelThumbX,
                                                   kPanelThumbY,
                                                   0,
                                                   bandTop,
                                                   CSysScreenMgr::kThumbWidth,
                                                   CSysScreenMgr::kThumbHeight,
                                                   kPlaneStrip};
    }
    ComposeList(page);
    SetCursorShape(3);
    SetMenuAllowed(0);
    gameShown = 0;
    FadeBlit(kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, kOpenFadeMs);
}

// The page is a parameter because ShowPage composes the new picture before `page` changes. The
// rows come from the strip, so DrawSlot must have filled it for the same page first.
void CSlotScreen::ComposeList(int pageIndex) {
    Blit(0, kPlaneBackground, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    for (int k = 0; k < kSlotsPerPage; ++k) BlitCell(kPlaneCompose, ButtonCell(kLookNormal, k));
    for (int p = 0; p < PageCount(); ++p)
        BlitCell(kPlaneCompose, ButtonCell(p == pageIndex ? kLookPressed : kLookNormal, TabOf(p)));
    BlitCell(kPlaneCompose, ButtonCell(kLookNormal, kClose));
}

void CSlotScreen::DrawSlot(int slot) {
    if (slot < 0 || slot >= SlotCount()) return;
    const int k = slot % kSlotsPerPage;
    const ScreenCell& frame = frameCells[size_t(k)];
    const int32_t rowY = kRowStep * k;
    // Copies the background from where the row stands on the screen, which wipes the slot shown
    // there before; an empty slot ends with just that.
    Blit(0, kPlaneBackground, frame.dx, frame.dy, frame.width, frame.height, kPlaneStrip, 0, rowY);
    if (!IsSlotUsed(slot)) return;
    BlitCell(kPlaneStrip, thumbCells[size_t(slot)]);
    if (slot == lastSaved) BlitCell(kPlaneStrip, badgeCells[size_t(k)]);
    DrawSlotTexts(kPlaneStrip, slot, kDateX, rowY + kDateY, kTextX, rowY + kTextY);
}

void CSlotScreen::DrawShadowed(int plane, int32_t x, int32_t y, const char* text) {
    if (!text || text[0] == 0) return;
    DrawText(plane, x + 1, y + 1, text, false, kTextHeight, kShadowColour, 0);
    DrawText(plane, x, y, text, false, kTextHeight, kTextColour, 0);
}

void CSlotScreen::DrawSlotTexts(int plane, int slot, int32_t dateX, int32_t dateY, int32_t textX,
                                int32_t textY) {
    SaveSlotTime t;
    if (GetSaveSlotTime(slot, &t)) {
        char date[64];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day,
                      t.hour, t.minute, t.second);
        DrawShadowed(plane, dateX, dateY, date);
    }
    SaveSlotInfo info;
    GetSaveSlotTitle(slot, info.title, sizeof info.title);
    GetSaveSlotExcerpt(slot, info.excerpt, sizeof info.excerpt);
    const std::array<std::string, 3> lines = SlotTextLines(info, kind == kTitleFirstKind);
    for (int i = 0; i < 3; ++i) DrawShadowed(plane, textX, textY + kTextStep * i, lines[size_t(i)].c_str());
}

// PageCount is added to keep the remainder from going negative: with five pages, one back from
// page 0 is (0 - 1 + 5) % 5 = 4, tab 14.
int CSlotScreen::NeighbourTab(int step) const { return TabOf((page + step + PageCount()) % PageCount()); }

// Settles what a button id means in the present mode, for mouse and keyboard alike. In the list, a
// row that cannot be chosen and the current page's tab count as no button.
int CSlotScreen::FilterButton(int button) {
    switch (mode) {
        case kModeList:
            if (button >= 0 && button < kSlotsPerPage)
                return IsSlotChoosable(page * kSlotsPerPage + button) ? button : kNoButton;
            return PageOfTab(button) == page ? kNoButton : button;
        // Ids below 17 are shifted, 0 to kPanelOk and 1 to kPanelBack; shifted ids pass unchanged,
        // which matters because MoveFocus and OnEnterKeyDown filter ids that went through here
        // before.
        case kModePanel: return button < kPanelOk ? button + kPanelOk : button;
        default: return kNoButton;
    }
}

void CSlotScreen::DrawButtonNormal(int button, bool) {
    if (button >= 0 && button < kSlotsPerPage) {
        if (IsSlotChoosable(page * kSlotsPerPage + button))
            BlitCell(kPlaneScreen, ButtonCell(kLookNormal, button));
        return;
    }
    if (IsLiveButton(button) && PageOfTab(button) != page)
        BlitCell(kPlaneScreen, ButtonCell(kLookNormal, button));
}

void CSlotScreen::DrawButtonHover(int button, bool sound) {
    bool drawn = false;
    if (button >= 0 && button < kSlotsPerPage) {
        if (IsSlotChoosable(page * kSlotsPerPage + button)) {
            DrawButtonNormal(button, false);
            BlitCell(kPlaneScreen, frameCells[size_t(button)]);
            drawn = true;
        }
    } else if (IsLiveButton(button) && PageOfTab(button) != page) {
        BlitCell(kPlaneScreen, ButtonCell(kLookHover, button));
        drawn = true;
    }
    if (drawn && sound) PlaySysSound("TITLE03", true, Host().Settings().seLevel);
}

void CSlotScreen::DrawButtonPressed(int button, bool) {
    if (button >= 0 && button < kSlotsPerPage) {
        DrawButtonHover(button, false);
    } else if (IsLiveButton(button) && PageOfTab(button) != page) {
        BlitCell(kPlaneScreen, ButtonCell(kLookPressed, button));
    }
}

void CSlotScreen::OnClick(int button) {
    const int seLevel = Host().Settings().seLevel;
    if (mode == kModeList) {
        if (button >= 0 && button < kSlotsPerPage) {
            if (IsSlotChoosable(page * kSlotsPerPage + button)) OpenPanel(button);
        } else if (const int target = PageOfTab(button); target >= 0) {
            if (target != page && target < PageCount()) ShowPage(target);
        } else if (button == kClose) {
            PlaySysSound("TITLE02", true, seLevel);
            // Closing itself happens on a later tick, when Update finds this state and calls
            // OnClosing.
            state = kClosing;
        }
    } else if (mode == kModePanel) {
        if (button == kPanelOk) {
            OnPanelOk();
        } else if (button == kPanelBack) {
            PlaySysSound("TITLE02", true, seLevel);
            ReturnToList();
        }
    }
}

void CSlotScreen::ShowPage(int pageIndex) {
    for (int k = 0; k < kSlotsPerPage; ++k) DrawSlot(pageIndex * kSlotsPerPage + k);
    ComposeList(pageIndex);
    // Changed only after the new picture is composed; from here on filtering, drawing and clicks
    // answer for the new page.
    page = pageIndex;
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    FadeBlit(kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, kPageFadeMs);
}

void CSlotScreen::OpenPanel(int row) {
    PlaySysSound("TITLE01", true, Host().Settings().seLevel);
    selected = page * kSlotsPerPage + row;
    const bool slotUsed = IsSlotUsed(selected);
    // The list is kept for ReturnToList as it stands, including the highlight of the row just
    // clicked.
    Blit(0, kPlaneScreen, 0, 0, kWidth, kHeight, kPlaneList, 0, 0);
    Blit(0, kPlaneScreen, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    const int panel = slotUsed && config.overwritePanel ? kPlaneOverwrite : kPlanePanel;
    Blit(1, panel, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    if (slotUsed)
        BlitCellAt(thumbCells[size_t(selected)], kPlaneCompose, kPanelThumbX, kPanelThumbY);
    else if (gameThumbCell >= 0)
        BlitCell(kPlaneCompose, thumbCells[size_t(gameThumbCell)]);
    // An empty slot shows what a save would write: the present time and lines.
    DrawSlotTexts(kPlaneCompose, slotUsed ? selected : CSaveSlotAccess::kCurrentGame, kPanelDateX,
                  kPanelDateY, kPanelTextX, kPanelTextY);
    BlitCell(kPlaneCompose, ButtonCell(kLookHover, kPanelOk));
    BlitCell(kPlaneCompose, ButtonCell(kLookNormal, kPanelBack));
    FadeBlit(kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, kPageFadeMs);
    LoadHitMask(kPanelMask);
    // Old ids belong to the list and would name the wrong buttons now. The base's OnLButtonDown
    // sets hover and focus before it calls OnClick, so the values given here last.
    lastClicked = hover = keyPressed = kNoButton;
    focus = kPanelOk;
    mode = kModePanel;
}

void CSlotScreen::ReturnToList() {
    FadeBlit(kPlaneList, 0, 0, kWidth, kHeight, 0, 0, kPageFadeMs);
    // Mask and mode both have to be the list's before HitTest, which reads the one and filters by
    // the other.
    LoadHitMask(kListMask);
    mode = kModeList;
    hover = HitTest(lastMousePoint);
    // The kept picture still shows the clicked row's highlight. It is removed first, so that a
    // pointer resting on that row gets its highlight back from the next line.
    DrawButtonNormal(selected % kSlotsPerPage, false);
    DrawButtonHover(hover, false);
    focus = keyPressed = kNoButton;
}

void CSlotScreen::OnWaiting() { ResumeUnderPointer(); }

void CSlotScreen::OnClosing() {
    // Must come before the base call, which ends the fade and releases the planes, kPlaneGame
    // among them.
    FinishClose();
    CSysScreen::OnClosing();
}

void CSlotScreen::FinishClose() {
    gameShown = 1;
    SetMenuAllowed(savedMenuAllowed);
    SetCursorShape(savedCursor);
    FadeBlit(kPlaneGame, 0, 0, kWidth, kHeight, 0, 0, kOpenFadeMs);
}

void CSlotScreen::OnRButtonDown(uint32_t flags, plat::POINT point) {
    // The base makes the same test but returns nothing, so it is repeated here; otherwise a
    // refused press would still cancel.
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    CSysScreen::OnRButtonDown(flags, point);
    if (mode == kModePanel) {
        DrawButtonPressed(kPanelBack, true);
        OnClick(kPanelBack);
        hover = HitTest(lastMousePoint);
    } else {
        DrawButtonPressed(kClose, true);
        OnClick(kClose);
        lastClicked = kClose;
    }
    FlushDirty();
}

void CSlotScreen::OnMouseWheel(uint32_t, int32_t delta, plat::POINT) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || leftHeld || keyLatch ||
        mode == kModePanel)
        return;
    if (delta != 0) {
        // Towards the player the next page, away from the player the previous one.
        const int tab = NeighbourTab(delta < 0 ? 1 : -1);
        focus = tab;
        // The row under the pointer is about to show another slot, so its hover is dropped and
        // looked up again after the page has changed.
        if (hover >= 0 && hover < kSlotsPerPage) hover = kNoButton;
        OnClick(tab);
    }
    hover = HitTest(lastMousePoint);
    DrawButtonHover(hover, false);
    FlushDirty();
}

void CSlotScreen::OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    // The base handler draws and clicks whatever keyPressed holds, so Esc only has to name the
    // button.
    keyPressed = mode == kModePanel ? kPanelBack : kClose;
    CSysScreen::OnEscKeyDown(vk, repeat, keyFlags);
}

void CSlotScreen::OnPageUpKeyDown(uint32_t, uint32_t, uint32_t) {
    if (mode == kModePanel) return;
    // Only remembers the tab; the page turns at the release. Repeats while the key is held name
    // the same tab, since `page` has not changed yet.
    keyPressed = NeighbourTab(-1);
    FlushDirty();
}

void CSlotScreen::OnPageDownKeyDown(uint32_t, uint32_t, uint32_t) {
    if (mode == kModePanel) return;
    keyPressed = NeighbourTab(1);
    FlushDirty();
}

void CSlotScreen::OnPageUpKeyUp(uint32_t, uint32_t, uint32_t) {
    if (mode == kModePanel) return;
    DrawButtonNormal(keyPressed, false);
    OnClick(keyPressed);
    hover = keyPressed;
    keyPressed = kNoButton;
    focus = HitTest(lastMousePoint);
    DrawButtonHover(hover, false);
    FlushDirty();
}

void CSlotScreen::OnPageDownKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    OnPageUpKeyUp(vk, repeat, keyFlags);
}
