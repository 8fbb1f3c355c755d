// Choices, slides and the multi-line display of a message window.
//
// Choices: items (text and rectangle) and free labels drawn into the text layer,
// picked with the mouse or the arrow keys and Enter; the pick reaches the script
// through a variable at once (mouse mode, which ends the waiting CC) or when the
// script reads it (polled mode).
//
// Slides: the window moves in from the bottom edge on opening, out on closing,
// and down out of sight and back on hiding and showing, on the game clock; the
// interpreter runs nothing while a window slides.
//
// Multi-line display: up to 31 lines of the window, each with its own copied text
// stream, typed side by side after a preamble of control codes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/Surface.h"
#include "io/FileUtil.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndScript.h"
#include "textwnd/MsgWndTextHost.h"

using textstream::ItemKind;
using textstream::TextItem;

namespace {

// Screen size in pixels. kScreenH is also the y of a window that has slid just below the bottom
// edge, and both values serve as far bounds in the arrow-key search.
constexpr int32_t kScreenW = 640;
constexpr int32_t kScreenH = 480;
// Length of a hide or show slide at effect speed 0; SlideShowHide scales it down to 0 at speed
// 100.
constexpr int32_t kHideSlideMs = 200;
constexpr int32_t kBarMargin = 15;
constexpr int32_t kBarStep = 20;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
// The Shift-JIS full-width space, two bytes, used to indent logged lines.
constexpr char kIdeographicSpace[] = "\x81\x40";

// Coordinates are summed in 64 bits and saturated here, so script values near the int32 limits
// cannot wrap round to the other side.
int32_t Clamp32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

plat::RECT MakeRect(int64_t left, int64_t top, int64_t w, int64_t h) {
    return plat::RECT{Clamp32(left), Clamp32(top), Clamp32(left + w), Clamp32(top + h)};
}

// Right and bottom are exclusive: a rectangle with left 10 and right 15 holds x 10 to 14, and one
// with zero or negative size holds nothing.
bool Holds(const plat::RECT& r, int32_t px, int32_t py) {
    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

}  // namespace

// ---- choices --------------------------------------------------------------------

void CMsgWnd::OpenChoice(int32_t count, int32_t optionBits) {
    mode = kModeChoice;
    // The bit is kept beside any text bit already set, which is how CloseChoice knows whether to
    // fall back to text or close the window.
    modeBits |= kModeBitChoice;
    itemsDrawn = (optionBits & 0x02) ? 1 : 0;
    centred = (optionBits & 0x04) ? 1 : 0;
    highlightBar = (optionBits & 0x08) ? 1 : 0;
    // The clamp bounds every later loop over itemCount and must come before the narrowing to
    // uint8_t.
    itemCount = uint8_t(std::clamp(count, 0, kChoiceCount));
    ShowFace(0, false);
    DrawChoices();
    // Opening shows the items but takes no pick: input stays off until the script calls
    // ChoiceInput, and a pick left from an earlier choice is forgotten.
    choiceInputMode = kChoiceOff;
    chosen = kNothingChosen;
    pressed = -1;
    ReleaseCapture();
    RedrawChoices();
    OpenFrame();
}

// Ends the choice. If text was open as well, the window stays and is redrawn in text mode;
// otherwise it closes.
void CMsgWnd::CloseChoice() {
    if (mode == kModeClosed) return;
    modeBits &= uint8_t(~kModeBitChoice);
    DropChoiceItems();
    if (modeBits & kModeBitText) {
        mode = kModeText;
        ClearAndRedraw();
        RepaintWindow();
        return;
    }
    CloseWindow();
}

// Fills one slot without drawing it or changing itemCount. An index out of range is ignored and a
// null text becomes an empty one.
void CMsgWnd::SetChoiceItem(int32_t i, const char* text, int32_t ix, int32_t iy, int32_t w, int32_t h) {
    if (i < 0 || i >= kChoiceCount) return;
    ChoiceItem& item = items[size_t(i)];
    item.active = 1;
    item.text = text ? text : "";
    // Offsets count from the message area, while the stored rectangle is relative to the window,
    // as ChoiceFromPoint expects.
    item.rect = MakeRect(int64_t(messageRect.left) + ix, int64_t(messageRect.top) + iy, w, h);
}

// Items keep their text and rectangle but are inactive, so drawing, hit tests and the arrow keys
// pass them over.
void CMsgWnd::ClearChoices() {
    for (ChoiceItem& item : items) {
        item.active = 0;
        item.state = kItemNormal;
    }
    for (ChoiceLabel& label : labels) label = ChoiceLabel{};
    labelCount = 0;
}

void CMsgWnd::AddLabel(const char* text, int32_t lx, int32_t ly, int32_t w, int32_t h, plat::COLORREF colour1,
                       plat::COLORREF colour2) {
    // Labels beyond the table's size are dropped silently.
    if (labelCount >= uint32_t(kLabelCount)) return;
    ChoiceLabel& label = labels[labelCount++];
    label.text = text ? text : "";
    // Unlike an item's, a label's position is taken from the window's own corner and not from the
    // message area.
    label.rect = MakeRect(lx, ly, w, h);
    label.colour = colour1;
    label.shadow = colour2;
}

// The caller must pass at least six colours, in the order of the indices DrawChoiceItem uses.
void CMsgWnd::SetChoiceColours(const plat::COLORREF colours[6]) {
    std::copy(colours, colours + 6, choiceColours.begin());
}

// Swaps rectangles alone, so each text keeps its index and the number the script receives means
// the same answer wherever it is shown.
void CMsgWnd::ShuffleChoices() {
    int32_t list[kChoiceCount];
    int n = 0;
    // Inactive slots are left out, or a visible item could be given an unused rectangle.
    for (int i = 0; i < kChoiceCount; ++i)
        if (items[size_t(i)].active) list[n++] = i;
    for (int k = n - 1; k >= 1; --k) {
        // The partner comes from below k, never k itself, so a step always swaps two different
        // items. With two active items the divisor is 1, j is 0 and they always trade places.
        const int j = plat::Random() % k;
        std::swap(items[size_t(list[k])].rect, items[size_t(list[j])].rect);
    }
}

// The low two bits choose the action: 0 starts mouse mode, 1 starts polled mode, 2 stops input and
// forgets the pick, 3 reads the pick into the variable.
void CMsgWnd::ChoiceInput(int32_t variable, int32_t choiceMode) {
    switch (choiceMode & 3) {
        case 0: {
            resultVariable = variable;
            // Nothing to pick would keep the instruction waiting for good.
            bool pickable = mode == kModeChoice;
            if (pickable) {
                pickable = false;
                for (int i = 0; i < itemCount; ++i) pickable = pickable || items[size_t(i)].active;
            }
            // The instruction ends at once here and the variable keeps its old value.
            if (!pickable) {
                choiceInputMode = kChoiceOff;
                Script().EndOp();
                return;
            }
            choiceInputMode = kChoiceMouse;
            // The present cursor position is handed on as a mouse move, so that the highlight need
            // not wait for the mouse to stir.
            const plat::POINT cursor = MsgHost().GetCursorClientPos();
            OnMouseMove(0, cursor.x, cursor.y);
            break;
        }
        case 1:
            // From here a click merely records chosen; the script's variable is written when it
            // asks with mode 3.
            choiceInputMode = kChoicePolled;
            chosen = kNothingChosen;
            resultVariable = variable;
            break;
        case 2:
            choiceInputMode = kChoiceOff;
            chosen = kNothingChosen;
            pressed = -1;
            ReleaseCapture();
            break;
        default: {
            // A recorded pick wins over the right button, which gives -1 while held over the
            // window. Reading does not clear chosen, so a second read returns the same pick.
            int32_t value = kNothingChosen;
            if (chosen >= 0 && chosen < itemCount) {
                value = chosen;
            } else if (choiceInputMode != kChoiceOff) {
                const plat::POINT cursor = MsgHost().GetCursorClientPos();
                uint8_t left = 0, right = 0, middle = 0;
                MsgHost().ReadHeldButtons(&left, &right, &middle);
                if (right && Holds(plat::RECT{x, y, x + width, y + height}, cursor.x, cursor.y)) value = -1;
            }
            Script().SetVariable(variable, value);
            break;
        }
    }
}

// Gives the top left corner of the text: the rectangle's own corner, or the place that centres one
// line in it.
void CMsgWnd::ChoiceTextPos(const plat::RECT& rect, std::string_view text, int32_t* tx, int32_t* ty) const {
    if (!centred) {
        *tx = rect.left;
        *ty = rect.top;
        return;
    }
    // A Shift-JIS byte counts as half the font size, so a two-byte character is a full square. Six
    // bytes at size 24 are 72 wide, and between 100 and 300 they start at (400 - 72) / 2 = 164.
    const int64_t textWidth = int64_t(text.size()) * fontSize / 2;
    *tx = Clamp32((int64_t(rect.left) + rect.right - textWidth) / 2);
    *ty = Clamp32((int64_t(rect.top) + rect.bottom - fontSize) / 2);
}

// The area repainted behind an item: its own rectangle, or a bar across nearly the whole window.
// Hit tests use the item's rectangle in both cases.
plat::RECT CMsgWnd::ItemBackRect(int32_t i) const {
    const plat::RECT& r = items[size_t(i)].rect;
    if (!highlightBar) return r;
    // The height is rounded up to a multiple of kBarStep: size 24 gives (24 + 19) / 20 * 20 = 40.
    const int32_t h = (std::max(fontSize, 0) + kBarStep - 1) / kBarStep * kBarStep;
    // The bar is centred on the item and may reach past it: for an item from 100 to 124 and a
    // height of 40 it starts at 92.
    const int32_t top = Clamp32(int64_t(r.top) + (int64_t(r.bottom) - r.top - h) / 2);
    return plat::RECT{kBarMargin, top, width - kBarMargin, Clamp32(int64_t(top) + h)};
}

void CMsgWnd::DrawChoiceItem(int32_t i, bool hover) {
    if (!frameImg || !textLayer || i < 0 || i >= kChoiceCount) return;
    const ChoiceItem& item = items[size_t(i)];
    if (!item.active) return;
    const plat::COLORREF text = choiceColours[hover ? kHoverText : kNormalText];
    const plat::COLORREF shade = choiceColours[hover ? kHoverShadow : kNormalShadow];
    const plat::COLORREF back = choiceColours[hover ? kHoverBack : kNormalBack];
    int32_t tx = 0, ty = 0;
    ChoiceTextPos(item.rect, item.text, &tx, &ty);
    // The fill changes the colour under the text, not the layer's alpha.
    textLayer->FillRect(ItemBackRect(i), back);
    textLayer->DrawTextAA(tx, ty, text, shade, GetFont(), fontSize, item.text.c_str(), shadow != 0);
}

// Clears the layer and draws the items in their normal colours, then the labels. Without
// itemsDrawn nothing is painted, yet the rectangles still respond to the mouse.
void CMsgWnd::DrawChoices() {
    if (!frameImg || !textLayer) return;
    ClearAndRedraw();
    if (itemsDrawn) {
        // Covers every active slot, including those from itemCount up, which are shown but cannot
        // be highlighted or picked.
        for (int i = 0; i < kChoiceCount; ++i) DrawChoiceItem(i, false);
        for (uint32_t k = 0; k < labelCount; ++k) {
            const ChoiceLabel& label = labels[k];
            int32_t tx = 0, ty = 0;
            ChoiceTextPos(label.rect, label.text, &tx, &ty);
            textLayer->DrawTextAA(tx, ty, label.colour, label.shadow, GetFont(), fontSize, label.text.c_str(),
                                  shadow != 0);
        }
    }
    // The highlight was wiped with the layer, so the states must follow, or SetItemStates would
    // take an item for already lit and not redraw it.
    for (ChoiceItem& item : items) item.state = kItemNormal;
}

void CMsgWnd::RedrawChoices() {
    if (!frameOpen) return;
    DrawChoices();
    RepaintWindow();
}

// Leaves texts and rectangles in place; an itemCount of 0 is enough to make every later hit count
// as a miss.
void CMsgWnd::DropChoiceItems() {
    choiceInputMode = kChoiceOff;
    itemCount = 0;
    pressed = -1;
    ReleaseCapture();
}

// Takes a screen position and returns the lowest active item under it, so on overlap the lower
// index wins.
int32_t CMsgWnd::ChoiceFromPoint(plat::POINT screenPoint) const {
    const int32_t px = screenPoint.x - x, py = screenPoint.y - y;
    for (int i = 0; i < kChoiceCount; ++i) {
        const ChoiceItem& item = items[size_t(i)];
        if (item.active && Holds(item.rect, px, py)) return i;
    }
    // A miss is itemCount and not -1, because pressed uses -1 for no press at all. Callers test
    // for an item with a comparison against itemCount.
    return itemCount;
}

int32_t CMsgWnd::FirstHighlighted() const {
    for (int i = 0; i < kChoiceCount; ++i)
        if (items[size_t(i)].state != kItemNormal) return i;
    return -1;
}

// Highlights target and clears the others, redrawing just the items that change. Any target that
// is no item clears them all.
int CMsgWnd::SetItemStates(int32_t target) {
    int change = 0;
    for (int i = 0; i < itemCount; ++i) {
        ChoiceItem& item = items[size_t(i)];
        if (!item.active) continue;
        const bool hover = i == target;
        if (hover && item.state != kItemHover) {
            item.state = kItemHover;
            ++change;
        } else if (!hover && item.state != kItemNormal) {
            item.state = kItemNormal;
            --change;
        } else {
            continue;
        }
        if (itemsDrawn) DrawChoiceItem(i, hover);
        const plat::RECT r = ItemBackRect(i);
        InvalidateScreenRect(r.left, r.top, r.right, r.bottom);
    }
    // The sum is 1 when a highlight appears, -1 when it goes, and 0 when it moves from one item to
    // another, so ChoiceMouseMove touches the capture only as the pointer enters or leaves the
    // items.
    return change;
}

void CMsgWnd::ChoiceLButtonDown(plat::POINT point) {
    // A press beside the items stores itemCount, which still counts as a press in progress.
    if (choiceInputMode != kChoiceOff) pressed = ChoiceFromPoint(point);
}

void CMsgWnd::ChoiceMouseMove(plat::POINT point) {
    textHost->ShowDefaultCursor();
    const bool inWindow = Holds(plat::RECT{x, y, x + width, y + height}, point.x, point.y);
    // The pointer has left the window but is still on the game screen, so the capture is given up
    // there.
    if (holdsCapture && !inWindow && Holds(plat::RECT{0, 0, kScreenW, kScreenH}, point.x, point.y))
        ReleaseCapture();
    if (choiceInputMode == kChoiceOff) return;
    // The button went down before input began or elsewhere, so this drag must not light up items.
    if (pressed < 0 && textHost->IsLeftButtonDown()) return;
    const int32_t under = ChoiceFromPoint(point);
    const int change = SetItemStates(under);
    // The press follows the pointer: dragging from item 0 to item 2 and letting go picks item 2.
    if (pressed >= 0) pressed = under;
    // The capture keeps moves coming after the pointer leaves the window, so the highlight can
    // still be cleared.
    if (change > 0) {
        MsgHost().CaptureMouse();
        holdsCapture = 1;
    } else if (change < 0 && pressed < 0) {
        ReleaseCapture();
    }
}

void CMsgWnd::ChoiceLButtonUp(plat::POINT point) {
    // With no choice taking input, the click belongs to the text and advances it.
    if (choiceInputMode == kChoiceOff) {
        textHost->ClickAdvance();
        return;
    }
    if (pressed >= 0 && MsgHost().GetMessageWindowState() == 1) {
        ReleaseCapture();
        if (pressed < itemCount) {
            // For a click made with the keyboard the pointer does not matter: OnKeyDown has put
            // the highlighted item in pressed, and ChoiceKeyUp must already have put it in chosen
            // for the two to match.
            const int32_t under = textHost->IsKeyboardClick() ? chosen : ChoiceFromPoint(point);
            if (under == pressed) {
                chosen = pressed;
                // Mouse mode delivers the pick and turns input off, so a further click cannot end
                // another instruction. Polled mode goes on, and a later pick replaces this one.
                if (choiceInputMode == kChoiceMouse) {
                    Script().SetVariable(resultVariable, pressed);
                    Script().EndOp();
                    choiceInputMode = kChoiceOff;
                }
            }
        }
    }
    // Every release ends the press, picked or not.
    pressed = -1;
}

void CMsgWnd::OnKeyDown(uint32_t key) {
    if (mode != kModeChoice) return;
    if (key == kKeyEnter) {
        // Enter acts as the button going down on the highlighted item; with none highlighted
        // pressed becomes -1 and the release picks nothing.
        if (choiceInputMode != kChoiceOff) pressed = FirstHighlighted();
        return;
    }
    if (key < kKeyLeft || key > kKeyDown) return;
    int32_t current = -1;
    for (int i = kChoiceCount - 1; i >= 0; --i) {
        if (items[size_t(i)].state != kItemNormal) {
            current = i;
            break;
        }
    }
    // With no item to go to the result may be -1, which simply clears the highlight.
    SetItemStates(NearestChoice(current, key));
}

void CMsgWnd::ChoiceKeyUp(uint32_t key) {
    if (key != kKeyEnter || choiceInputMode == kChoiceOff) return;
    if (const int32_t first = FirstHighlighted(); first >= 0) chosen = first;
}

// Finds the item an arrow key leads to, comparing the top left corners of active items below
// itemCount.
int32_t CMsgWnd::NearestChoice(int32_t current, uint32_t key) const {
    auto candidate = [&](int i) { return i != current && i < itemCount && items[size_t(i)].active; };
    auto pos = [&](int i) { return plat::POINT{items[size_t(i)].rect.left, items[size_t(i)].rect.top}; };
    // With nothing highlighted the direction is ignored. A candidate replaces the best so far when
    // it is no lower and no further from x 0: of items at (40, 100) and (40, 140) the first stays.
    // Items above the window's top edge are a second choice.
    if (current == -1) {
        int32_t first = -1, second = -1;
        plat::POINT a{kScreenW, kScreenH}, b{kScreenW, kScreenH};
        for (int i = 0; i < kChoiceCount; ++i) {
            if (!candidate(i)) continue;
            const plat::POINT p = pos(i);
            if (p.y > 0 && p.y <= a.y && std::abs(int64_t(p.x)) <= std::abs(int64_t(a.x))) {
                first = i;
                a = p;
            } else if (p.y < 0 && p.y <= b.y && std::abs(int64_t(p.x)) <= std::abs(int64_t(b.x))) {
                second = i;
                b = p;
            }
        }
        return first >= 0 ? first : second;
    }
    if (current < 0 || current >= kChoiceCount || !items[size_t(current)].active) return 0;
    const plat::POINT c = pos(current);
    // The starting point is a bound on the far side of the search: the bottom right corner for
    // down and right, y 0 for up and x 0 for left. The first item that lies inside it replaces it.
    plat::POINT start{kScreenW, kScreenH};
    if (key == kKeyUp) start = plat::POINT{kScreenW, 0};
    if (key == kKeyLeft) start = plat::POINT{0, kScreenH};
    // Two searches run together: step is the nearest item in the key's direction, wrap the
    // furthest on the opposite side, used when there is no step.
    int32_t step = current, wrap = current;
    plat::POINT sp = start, wp = start;
    auto dx = [&](const plat::POINT& p) { return std::abs(int64_t(c.x) - p.x); };
    auto dy = [&](const plat::POINT& p) { return std::abs(int64_t(c.y) - p.y); };
    for (int i = 0; i < kChoiceCount; ++i) {
        if (!candidate(i)) continue;
        const plat::POINT p = pos(i);
        bool toStep = false, toWrap = false;
        switch (key) {
            case kKeyUp:
                toStep = p.y < c.y && p.y >= sp.y && dx(p) <= dx(sp);
                toWrap = p.y > c.y && p.y >= wp.y && dx(p) <= dx(wp);
                break;
            case kKeyDown:
                // With items at x 40 and y 100, 140 and 180, down from 100 takes 140 and then
                // refuses 180 as further away. Down from 180 finds no step, and the wrap line
                // leads back to 100.
                toStep = p.y > c.y && p.y <= sp.y && dx(p) <= dx(sp);
                toWrap = p.y < c.y && p.y <= wp.y && dx(p) <= dx(wp);
                break;
            case kKeyLeft:
                toStep = p.x < c.x && p.x >= sp.x && dy(p) <= dy(sp);
                toWrap = p.x > c.x && p.x >= wp.x && dy(p) <= dy(wp);
                break;
            default:
                toStep = p.x > c.x && p.x <= sp.x && dy(p) <= dy(sp);
                toWrap = p.x < c.x && p.x <= wp.x && dy(p) <= dy(wp);
                break;
        }
        if (toStep) {
            step = i;
            sp = p;
        }
        if (toWrap) {
            wrap = i;
            wp = p;
        }
    }
    // With no other item in line both still equal current, and the highlight stays where it is.
    return step != current ? step : wrap;
}

// ---- slides ---------------------------------------------------------------------

void CMsgWnd::StartSlide(int32_t target, int32_t duration, uint8_t closeWhenDone, uint8_t kind) {
    // The slide starts from wherever the window is now, so one that interrupts another turns round
    // without a jump.
    fromY = y;
    toY = target;
    slideDy = Clamp32(int64_t(target) - y);
    slideDuration = uint32_t(std::max(duration, 0));
    slideStart = Now();
    sliding = 1;
    closeAfter = closeWhenDone;
    hideKind = kind;
    // Stops the interpreter until UpdateSlide reaches the end and enables it again; a slide that
    // is never updated would hold the script for good.
    Script().SetRunEnabled(false);
}

void CMsgWnd::OpenTextSliding(int32_t duration) {
    if (created && frameOpen) return;
    OpenText();
    // OpenText has to come first, because the position it leaves is both the slide's target and
    // the place a later show returns to.
    savedX = x;
    savedY = y;
    StartSlide(y, duration, 0, 0);
    // StartSlide measured from the final place, so start and distance are replaced: for a final y
    // of 330 the window starts at 480 with slideDy -150.
    fromY = kScreenH;
    slideDy = Clamp32(int64_t(toY) - kScreenH);
    y = kScreenH;
    RepaintWindow();
}

void CMsgWnd::CloseTextSliding(int32_t duration) {
    if (mode == kModeClosed) return;
    // A hidden window has nothing to slide, so it closes at once.
    if (frameOpen && !shown) {
        CloseText();
        return;
    }
    StartSlide(kScreenH, duration, 1, 0);
    RepaintWindow();
}

void CMsgWnd::SlideShowHide(int32_t hide) {
    // An opening or closing slide must not be given a new target, but a hide or show slide may be
    // reversed midway.
    if (sliding && hideKind == 0) return;
    if (!created || !frameOpen) return;
    // The cap at 100 keeps the duration from going negative; speed 40 gives 60 * 200 / 100 = 120
    // ms.
    const int32_t speed = std::min<int32_t>(MsgHost().SystemData().block.effectSpeed, 100);
    const int32_t duration = (100 - speed) * kHideSlideMs / 100;
    if (hide && shown) {
        ReleaseCapture();
        // During a slide y is a passing value, and saving it would make the next show stop short
        // of the window's real place.
        if (!sliding) {
            savedX = x;
            savedY = y;
        }
        StartSlide(kScreenH, duration, 0, 1);
        ShowHide(true, false);
    } else {
        StartSlide(savedY, duration, 0, 1);
        // A show brings the window back into sight; a hide of a hidden one keeps it hidden.
        if (!hide) ShowHide(false, false);
    }
    RepaintWindow();
}

void CMsgWnd::UpdateSlide() {
    // Taken before y changes: the repaint at the end covers the old and new places together, which
    // also clears the strip the window has left.
    const plat::RECT before{x, y, x + width, y + height};
    const int64_t e = std::max<int32_t>(plat::TimeDiff(Now(), slideStart), 0);
    // A duration of 0 ends here on the first update, so the division below never meets a zero.
    if (e >= int64_t(slideDuration)) {
        y = toY;
        sliding = 0;
        if (closeAfter) {
            closeAfter = 0;
            // The home position is restored before closing, or the window would stay parked below
            // the screen.
            x = homeX;
            y = homeY;
            CloseText();
        }
        Script().SetRunEnabled(true);
    } else {
        // Position follows elapsed time, not the number of updates, so slow frames do not lengthen
        // the slide. From 480 with slideDy -150, 50 of 200 ms moves 37 pixels, to y 443.
        const int64_t moved = std::abs(int64_t(slideDy)) * e / int64_t(slideDuration);
        y = Clamp32(slideDy < 0 ? int64_t(fromY) - moved : int64_t(fromY) + moved);
    }
    const plat::RECT after{x, y, x + width, y + height};
    RepaintScreen(plat::RECT{std::min(before.left, after.left), std::min(before.top, after.top),
                             std::max(before.right, after.right), std::max(before.bottom, after.bottom)});
}

// ---- multi-line display ---------------------------------------------------------

void CMsgWnd::ClearLines() {
    for (MultiLine& line : lines) line = MultiLine{};
    linesStarted = 0;
    pageBreakPending = 0;
}

void CMsgWnd::SetMultiLineStream(const uint8_t* bytes, int32_t length, int32_t line) {
    // With no open window nothing can be typed, so the instruction ends at once and the script
    // does not wait.
    if (!frameOpen) {
        clickWaitsOn = 1;
        Script().EndOp();
        return;
    }
    // Text lines are numbered from 1; any other number is ignored.
    if (line < 1 || line >= kLineCount) return;
    MultiLine& l = lines[size_t(line)];
    l = MultiLine{};
    // The reader is built on this copy, so the bytes must be assigned first and not resized while
    // the reader is in use.
    if (bytes && length > 0) l.bytes.assign(bytes, bytes + length);
    l.reader =
        textstream::TextStreamReader(l.bytes.data(), l.bytes.size(), textstream::StreamKind::MultiLineLine);
}

void CMsgWnd::StartMultiLine(const uint8_t* bytes, int32_t length) {
    if (!frameOpen) {
        clickWaitsOn = 1;
        Script().EndOp();
        return;
    }
    MultiLine& pre = lines[kPreamble];
    pre = MultiLine{};
    if (bytes && length > 0) pre.bytes.assign(bytes, bytes + length);
    pre.reader = textstream::TextStreamReader(pre.bytes.data(), pre.bytes.size(),
                                              textstream::StreamKind::MultiLinePreamble);
    MakeTextRectIfEmpty();
    delayOn = 1;
    clickWaitsOn = 1;
    delayRemaining = 0;
    lastTickTime = Now();
    state = kMultiTyping;
    linesStarted = 0;
    pageBreakPending = 0;
    // Resets positions and flags but not bytes or readers, so streams already given to
    // SetMultiLineStream are kept and typed.
    for (int i = 0; i < kLineCount; ++i) {
        MultiLine& l = lines[size_t(i)];
        l.state = kLineCodes;
        l.start = messageRect.left;
        l.x = messageRect.left;
        l.y = Clamp32(int64_t(messageRect.top) + int64_t(fontSize + 4) * (i - 1));
        l.done = 0;
        l.waiting = 0;
        l.log.clear();
    }
}

void CMsgWnd::UpdateMultiLine() {
    if (state == kMultiWait) return UpdateMultiLineWait();
    // The delay counts milliseconds of the game clock, as typing does.
    const uint32_t now = Now();
    if (DelayRunning(now)) return;
    lastTickTime = now;
    delayRemaining = IsSkipRequested() ? 0 : messageSpeed;
    // The page is cleared here, on the first tick after a wait has ended, before anything new is
    // drawn.
    if (pageBreakPending) {
        pageBreakPending = 0;
        PageBreak();
    }
    for (;;) {
        if (!linesStarted) {
            if (lines[kPreamble].reader.AtEnd()) {
                state = kIdle;
                ClearLines();
                Script().EndOp();
                return;
            }
            if (RunMultiLinePreamble() == Step::kEndTick) return;
            continue;
        }
        bool changed = false;
        // A true result means a line switched between codes and typing, and the scan starts again
        // so it can go on in this tick. Lines marked done or waiting are not typed again.
        for (int i = 0; i < kLineCount && !changed; ++i) {
            MultiLine& l = lines[size_t(i)];
            if (l.waiting) continue;
            if (l.state == kLineCodes)
                changed = RunMultiLineStream(i);
            else if (!l.done)
                changed = TypeLine(i);
        }
        if (changed) continue;
        bool anyBytes = false, anyRunning = false;
        for (MultiLine& l : lines) {
            if (&l == &lines[kPreamble]) continue;
            // Gives every line its turn again in the next tick.
            l.done = 0;
            if (!l.HasBytes()) continue;
            anyBytes = true;
            if (!l.waiting) anyRunning = true;
        }
        // The page is full only when each line that has bytes is waiting; one line still typing
        // holds back the click wait for all.
        if (anyRunning) return;
        if (anyBytes) {
            if (!IsSkipRequested()) {
                state = kMultiWait;
                if (!textHost->IsWaitSoundPlaying()) textHost->SetCursorOverride(0);
            } else {
                // While skipping there is no wait: the lines are released now and the page is
                // cleared at the next tick.
                for (int i = 0; i < kLineCount; ++i) lines[size_t(i)].waiting = 0;
                pageBreakPending = 1;
            }
        }
        LogMultiLine();
        if (!anyBytes) {
            // The lines are done: the preamble goes on after its code 18.
            for (int i = 0; i < kLineCount; ++i) lines[size_t(i)] = MultiLine{};
            linesStarted = 0;
        }
        return;
    }
}

// Obeys codes up to one that ends the tick; the reader keeps its place, so the next call goes on
// behind that code. Items that are not codes are passed over.
CMsgWnd::Step CMsgWnd::RunMultiLinePreamble() {
    namespace ts = textstream;
    textstream::TextStreamReader& reader = lines[kPreamble].reader;
    while (!reader.AtEnd()) {
        const TextItem item = reader.Next();
        if (item.kind == ItemKind::End) break;
        if (item.kind != ItemKind::Code) continue;
        switch (item.code) {
            case ts::kClickWait:
                if (clickWaitsOn && !IsSkipRequested()) {
                    state = kMultiWait;
                    if (!textHost->IsWaitSoundPlaying()) textHost->SetCursorOverride(0);
                    return Step::kEndTick;
                }
                break;
            case ts::kPageBreak: PageBreak(); break;
            case ts::kReadCheck: TestAndSetRead(item.value); break;
            case ts::kFace:
                ShowFace(int32_t(item.value), true);
                speakerId = int32_t(item.value);
                break;
            case ts::kLinesStart: linesStarted = 1; return Step::kEndTick;
            case ts::kVoice: {
                // Recorded for the backlog only: the lines play no voice.
                const std::string_view kept = textstream::CutAtCharBoundary(item.voiceName, kVoiceNameChars);
                std::memcpy(voiceName, kept.data(), kept.size());
                voiceName[kept.size()] = '\0';
                break;
            }
            default: break;
        }
    }
    return Step::kContinue;
}

// Obeys a line's codes. Returns true when it has switched to typing text or a name, false when the
// line must wait or its stream is over.
bool CMsgWnd::RunMultiLineStream(int i) {
    namespace ts = textstream;
    MultiLine& l = lines[size_t(i)];
    while (!l.reader.AtEnd()) {
        const TextItem item = l.reader.Next();
        if (item.kind == ItemKind::End) break;
        if (item.kind == ItemKind::RunStart) {
            l.state = kLineRun;
            return true;
        }
        if (item.kind != ItemKind::Code) continue;
        switch (item.code) {
            case ts::kIndentOff:
                // The pen moves along only if nothing has been typed yet; otherwise just the
                // restart position goes back to the left edge.
                if (l.x == l.start) l.x = textRect.left;
                l.start = textRect.left;
                break;
            case ts::kDrawName:
                if (const char* name = GetCharName(item.slot); name && *name) {
                    l.x = textRect.left;
                    DrawLineRun(i, name);
                    // Text after a page break starts behind the name, lined up with the first
                    // character that followed it.
                    l.start = l.x;
                }
                break;
            case ts::kNewLine:
                // Only x goes back: a line keeps its row, so what follows a new line must wait
                // until the page is cleared.
                l.x = l.start;
                l.waiting = 1;
                return false;
            case ts::kTypeName:
                if (const char* name = GetCharName(item.slot); name && *name) {
                    // The name is copied because TypeLine spells it out over several ticks, with
                    // namePos marking the next byte.
                    l.name = std::string(textstream::CutAtCharBoundary(name, kStringBufferBytes));
                    l.namePos = 0;
                    l.state = kLineName;
                    return true;
                }
                break;
            default: break;
        }
    }
    return false;
}

// Types one character per call, or the whole run when text is instant. True means the run or name
// is finished and the line goes back to its codes.
bool CMsgWnd::TypeLine(int i) {
    MultiLine& l = lines[size_t(i)];
    const bool instant = IsInstantText();
    bool typedOne = false;
    for (;;) {
        std::string_view piece;
        TextItem item;
        if (l.state == kLineName) {
            if (l.namePos >= l.name.size()) {
                l.name.clear();
                l.namePos = 0;
                l.state = kLineCodes;
                return true;
            }
        } else {
            // Looking without taking leaves a character that does not fit in the stream, to be
            // typed after the click.
            item = l.reader.Peek();
            if (item.kind != ItemKind::Char) {
                // The end mark is used up, but any other item is left for RunMultiLineStream to
                // read.
                if (item.kind == ItemKind::RunEnd) l.reader.Next();
                l.state = kLineCodes;
                return true;
            }
        }
        if (!instant && typedOne) {
            l.done = 1;
            return false;
        }
        // A line that is full waits for the click and goes on from its start; a
        // character that does not fit even there is drawn, or it would wait for good.
        if (l.x + fontSize > textRect.right && l.x > l.start) {
            l.x = l.start;
            l.waiting = 1;
            return false;
        }
        if (l.state == kLineName) {
            // The limit keeps a lone lead byte at the end of a name from reaching past the string.
            const size_t len = std::min<size_t>(size_t(CharLengthSjis(l.name.c_str() + l.namePos)),
                                                l.name.size() - l.namePos);
            piece = std::string_view(l.name).substr(l.namePos, len);
            l.namePos += len;
            DrawLineRun(i, piece);
        } else {
            l.reader.Next();
            DrawLineRun(i, item.Text());
        }
        typedOne = true;
    }
}

void CMsgWnd::DrawLineRun(int i, std::string_view text) {
    MultiLine& l = lines[size_t(i)];
    pageCharCount += CountChars(text);
    l.log.append(text);
    // A string_view need not end in a zero, and DrawText is given a C string.
    const std::string piece(text);
    const int32_t atX = l.x;
    l.x = atX + DrawText(atX, l.y + 2, piece.c_str());
    AddDirty(plat::RECT{atX, l.y, l.x + fontSize, l.y + fontSize + 5});
}

void CMsgWnd::UpdateMultiLineWait() {
    // Skipping ends the wait without a click.
    if (IsSkipRequested()) ResumeMultiLine();
}

void CMsgWnd::ResumeMultiLine() {
    state = kMultiTyping;
    for (int i = 0; i < kLineCount; ++i) lines[size_t(i)].waiting = 0;
    // The page break is only noted here; UpdateMultiLine carries it out before it types again.
    pageBreakPending = 1;
    textHost->RestoreCursor();
}

void CMsgWnd::LogMultiLine() {
    if (IsLogging()) {
        // Lines 1..31 in order; the empty lines after the last shown one are left
        // out, so a passage of three lines logs three.
        int last = 0;
        for (int i = 1; i < kLineCount; ++i)
            if (!lines[size_t(i)].log.empty()) last = i;
        std::string text;
        for (int i = 1; i <= last; ++i) text += lines[size_t(i)].log + "\n";
        logIndentPending = 0;
        if (!text.empty()) LogText(text);
    }
    for (int i = 0; i < kLineCount; ++i) {
        MultiLine& l = lines[size_t(i)];
        // The log is emptied even when logging is off, or text from earlier pages would pile up in
        // it.
        l.log.clear();
        // A font size of 0 or less would keep the loop below from ever ending.
        if (fontSize <= 0) continue;
        // The next page's log opens with the same indent as the screen, rounded up to whole
        // characters: a start 72 pixels in at size 24 gives three spaces.
        for (int32_t w = 0; w < l.start - textRect.left; w += fontSize) l.log += kIdeographicSpace;
    }
}
