// The clickable areas the script lays out over the picture: hit tests by
// rectangle and hit map, the poll that writes the area and the click state into
// two variables, the hover wait that ends when an area is clicked, keyboard moves
// by table and by geometry, and the hit map loaded or painted from pictures.
#include <algorithm>
#include <cstring>
#include <memory>

#include "game/GameWnd.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

// Areas are numbered slots whose state lives in `areas`, shared with the mouse and key handlers.
// HitTestArea turns a point into an area number, and both ways of waiting rest on it. In one, the
// handlers record a click and PollAreaInput later turns it into two script variables and clears
// it. In the other, StartAreaHover shows a highlight and ReportAreaChoice writes the variables and
// ends the instruction. Arrow keys move currentArea instead of the pointer until the mouse moves
// again. The optional hit map adds shapes that rectangles cannot give.
constexpr int kMapWidth = plat::kScreenWidth;
constexpr int kMapHeight = plat::kScreenHeight;
constexpr size_t kMapBytes = size_t(kMapWidth) * size_t(kMapHeight);
// Joystick buttons 1 and 2 in the platform's joystick bits.
constexpr uint32_t kJoyButton1 = 1u << 4;
constexpr uint32_t kJoyButton2 = 1u << 5;

bool InPicture(plat::POINT pt) { return pt.x >= 0 && pt.x < kMapWidth && pt.y >= 0 && pt.y < kMapHeight; }

bool Held(int vk) { return (plat::GetAsyncKeyState(vk) & 0x8000) != 0; }

bool PtInArea(const ClickArea& a, plat::POINT pt) {
    // Right and bottom are exclusive, so adjoining areas share no pixel and an empty rectangle is
    // never hit.
    return pt.x >= a.left && pt.x < a.right && pt.y >= a.top && pt.y < a.bottom;
}

// Two spans overlap when together they are wider than their union.
bool Overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    // Spans 0-10 and 5-20 add up to 25 against a union of 20, so they overlap; 0-10 and 10-20 give
    // 20 against 20, so touching is not enough. 64 bits keep extreme coordinates from overflowing.
    const int64_t sum = int64_t(a1) - a0 + (int64_t(b1) - b0);
    const int64_t joined = int64_t(std::max(a1, b1)) - std::min(a0, b0);
    return sum > joined;
}

}  // namespace

// ---- enabling and hit tests ---------------------------------------------------

bool CGameWnd::IsAreaEnabled(int i) const {
    if (i < 0 || i >= kClickAreaCount || vm == nullptr) return false;
    const ClickArea& a = areas.clickAreas[i];
    // Kind 0 reads `number` as a flag, any other kind as a variable that must be non-zero. The
    // script can therefore switch an area on or off in the middle of a wait.
    if (a.conditionKind == 0) return vm->Flags().TestBit(a.number);
    return vm->Variables().Get(a.number) != 0;
}

// currentArea may be -1 or left over from a larger count, so it goes through this stricter test
// before it is reported.
bool CGameWnd::IsAreaEnabledInRange(int i) const { return i >= 0 && i < areas.areaCount && IsAreaEnabled(i); }

int CGameWnd::HitMapAt(int32_t x, int32_t y) const {
    // -1 can never equal an area number, so without a map only the rectangles count.
    if (!areas.hitMap || x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight) return -1;
    return areas.hitMap[size_t(y) * kMapWidth + size_t(x)];
}

int CGameWnd::HitTestArea(plat::POINT pt) {
    const int mapped = HitMapAt(pt.x, pt.y);
    const int count = std::min<int>(areas.areaCount, kClickAreaCount);
    // The lowest enabled number wins, whichever way it was hit: if the map says 5 but the point
    // also lies in the rectangle of area 2, the answer is 2. Cells hold plain area numbers, so a
    // cell of 0 means area 0.
    for (int i = 0; i < count; ++i) {
        if (!IsAreaEnabled(i)) continue;
        if (PtInArea(areas.clickAreas[i], pt) || mapped == i) return i;
    }
    return -1;
}

// ---- highlight ------------------------------------------------------------------

void CGameWnd::DrawAreaHighlight(int i) {
    // The highlighted flag is not touched here. Callers must change it along with each drawing, or
    // the next call would paint a highlight where it meant to remove one.
    if (i < 0 || i >= kClickAreaCount || vram == nullptr) return;
    const ClickArea& a = areas.clickAreas[i];
    // The colour is inverted into the picture, so the same call takes it away again.
    vram->FillRect(vram->displayedSlot, a.red, a.green, a.blue, a.left + vram->originX, a.top + vram->originY,
                   a.right - a.left, a.bottom - a.top, true);
}

int CGameWnd::HighlightedArea() const {
    for (int i = std::min<int>(areas.areaCount, kClickAreaCount) - 1; i >= 0; --i)
        if (areas.clickAreas[i].highlighted) return i;
    return -1;
}

void CGameWnd::MoveDrawnHighlight(int to) {
    const int from = HighlightedArea();
    // Staying on the same area, or on none, draws nothing.
    if (from == to) return;
    if (from >= 0) {
        DrawAreaHighlight(from);
        areas.clickAreas[from].highlighted = 0;
    }
    if (to >= 0) {
        DrawAreaHighlight(to);
        areas.clickAreas[to].highlighted = 1;
    }
}

// Off every area the hit test gives -1, which only takes the old highlight away.
void CGameWnd::UpdateAreaHover(plat::POINT pt) { MoveDrawnHighlight(HitTestArea(pt)); }

// ---- waits and polls ------------------------------------------------------------

void CGameWnd::SetNavDefault(int32_t value) {
    // -1 keeps the earlier default. With currentArea reset, an arrow key that finds no area under
    // the pointer starts from this default.
    if (value != -1) areas.defaultArea = int8_t(value);
    areas.currentArea = -1;
    areas.escReleased = 0;
}

void CGameWnd::StartAreaClickWait() {
    areas.areaWaitActive = 1;
    // A click or cancel left from before the wait must not answer it.
    areas.clicked = areas.cancelled = 0;
    areas.clickPoint = plat::POINT{0, 0};
}

void CGameWnd::StopAreaClickWait() {
    areas.areaWaitActive = 0;
    areas.clicked = areas.cancelled = 0;
    areas.clickPoint = plat::POINT{0, 0};
}

plat::POINT CGameWnd::AreaInputPoint(bool useRecorded) const {
    // A recorded click or cancel brings its own point, so the pointer's present place does not
    // matter. Clearing both flags before this call loses that point.
    if (useRecorded && (areas.clicked || areas.cancelled)) return areas.clickPoint;
    plat::POINT pt;
    plat::GetCursorPos(&pt);
    plat::ScreenToClient(&pt);
    return pt;
}

void CGameWnd::PollAreaInput(int32_t varArea, int32_t varState, int32_t count, bool cancelAllowed,
                             bool useRecorded) {
    // Under a system screen the variables and any recorded click stay as they are for a later
    // poll.
    if (IsScreenActive() || vm == nullptr) return;
    CVarArray& vars = vm->Variables();
    const plat::POINT pt = AreaInputPoint(useRecorded);
    int p = -1;
    int hit = -1;
    // -2 means that the pointer is outside the picture and no area is current; -1 below means
    // inside but on no enabled area.
    if (!InPicture(pt) && areas.currentArea < 0) {
        vars.Set(varArea, -2);
    } else {
        // The count is a byte of the script; only 64 areas exist.
        areas.areaCount = uint8_t(std::clamp(count, 0, kClickAreaCount));
        hit = HitTestArea(pt);
        // While the keys steer, the pointer must not take the current area back; hit still tells
        // what lies under it.
        if (!areas.keyNavActive) areas.currentArea = int8_t(hit);
        p = IsAreaEnabledInRange(areas.currentArea) ? areas.currentArea : -1;
        vars.Set(varArea, p);
    }
    // With the keys on area 3 and the pointer over area 1, p is 3 and hit is 1, so a click gives
    // 1. It gives 2 only when the reported area is also the one under the point.
    const int chosenOrPressed = (p == hit && hit != -1) ? 2 : 1;
    int s = 0;
    if (cancelAllowed && useRecorded) {
        if (areas.cancelled || areas.escReleased) s = -1;
    } else if (cancelAllowed) {
        // Buttons are the platform's logical ones: the secondary is always the right.
        if (Held(plat::VK_RBUTTON)) s = -1;
    }
    if (useRecorded) {
        // Tested after the cancel, so a recorded click wins over an Escape released before the
        // same poll.
        if (areas.clicked) s = areas.clickByKey ? 2 : chosenOrPressed;
    } else {
        // The order is the priority, as each later test overwrites s: Return with Escape gives -1,
        // and a held left button overrides both.
        const uint32_t joy = plat::GetJoystickBits();
        if (joy & kJoyButton1) s = 2;
        if (joy & kJoyButton2) s = -1;
        if (Held(plat::VK_RETURN)) s = 2;
        if (Held(plat::VK_ESCAPE)) s = -1;
        if (Held(plat::VK_LBUTTON)) s = chosenOrPressed;
    }
    vars.Set(varState, s);
    // Each poll uses up what was recorded, so one click is reported once.
    areas.clicked = areas.cancelled = areas.escReleased = 0;
}

void CGameWnd::StartAreaHover(int32_t varArea, int32_t varState, int32_t count, bool rightAnswers,
                              bool useRecorded) {
    // The answer comes later from the button handlers, so the variables are remembered for
    // ReportAreaChoice.
    areas.resultVarArea = varArea;
    areas.resultVarState = varState;
    areas.areaCount = uint8_t(std::clamp(count, 0, kClickAreaCount));
    // Mode 2 lets the right button end the wait too, with state -1; mode 1 leaves it to the left
    // button and Return.
    areas.areaHoverMode = rightAnswers ? 2 : 1;
    // Outside a hover wait the arrow keys set these flags without drawing. They are dropped
    // without drawing too, since inverting here would add a highlight.
    for (int i = 0; i < areas.areaCount; ++i) areas.clickAreas[i].highlighted = 0;
    const int under = HitTestArea(AreaInputPoint(useRecorded));
    if (under >= 0) {
        areas.clickAreas[under].highlighted = 1;
        DrawAreaHighlight(under);
    }
    // Only now, because AreaInputPoint above needs these flags to find the recorded point.
    areas.clicked = areas.cancelled = 0;
}

void CGameWnd::ReportAreaResult(int32_t x, int32_t y, int button) {
    ReportAreaChoice(HitTestArea(plat::POINT{x, y}), button);
}

void CGameWnd::ReportAreaChoice(int area, int button) {
    if (vm != nullptr) {
        vm->Variables().Set(areas.resultVarArea, area);
        vm->Variables().Set(areas.resultVarState, button);
    }
    for (int i = 0; i < areas.areaCount; ++i) {
        if (!areas.clickAreas[i].highlighted) continue;
        DrawAreaHighlight(i);
        areas.clickAreas[i].highlighted = 0;
    }
    // The highlight is gone and the mode is off before the instruction ends, so a later release
    // cannot answer twice.
    areas.areaHoverMode = 0;
    if (vm != nullptr) vm->EndOp();
}

void CGameWnd::EndAreaInput() {
    // Gives up both kinds of wait without writing a result or ending the instruction. Flags stand
    // for something drawn only in hover mode, so only then are they inverted away.
    if (areas.areaHoverMode) {
        for (int i = 0; i < areas.areaCount; ++i) {
            if (!areas.clickAreas[i].highlighted) continue;
            DrawAreaHighlight(i);
            areas.clickAreas[i].highlighted = 0;
        }
        areas.areaHoverMode = 0;
    }
    StopAreaClickWait();
}

// ---- keyboard navigation --------------------------------------------------------

bool CGameWnd::NavigateByTable(int* area, uint32_t key) const {
    if (area == nullptr || *area < 0 || *area >= kClickAreaCount) return false;
    const int start = *area;
    // False sends the caller on to NavigateByGeometry; true means the table has decided, even if
    // the area stays the same.
    if (!areas.areaNav[start].valid) return false;
    auto first = [key](const AreaNavEntry& e) {
        switch (int(key)) {
            case plat::VK_UP: return e.up;
            case plat::VK_DOWN: return e.down;
            case plat::VK_LEFT: return e.left;
            default: return e.right;
        }
    };
    auto next = [key](const AreaNavEntry& e) {
        switch (int(key)) {
            case plat::VK_UP: return e.upNext;
            case plat::VK_DOWN: return e.downNext;
            case plat::VK_LEFT: return e.leftNext;
            default: return e.rightNext;
        }
    };
    // Stored values are already below 64; the mask keeps a hand-made entry in range too.
    int t = first(areas.areaNav[start]) & (kClickAreaCount - 1);
    // Disabled targets are passed along their own links: if Down from 0 leads to a disabled 3
    // whose downNext is 5, the answer is 5. The step limit ends a ring of links that never returns
    // to the start.
    for (int steps = 0; steps < kClickAreaCount; ++steps) {
        if (IsAreaEnabled(t) || t == start) {
            *area = t;
            return true;
        }
        t = next(areas.areaNav[t]) & (kClickAreaCount - 1);
    }
    return true;
}

int CGameWnd::NavigateByGeometry(int cur, uint32_t key) const {
    // A current area of -1 comes back unchanged, and the caller then takes the default.
    if (cur < 0 || cur >= kClickAreaCount || !IsAreaEnabled(cur)) return cur;
    const ClickArea& c = areas.clickAreas[cur];
    const bool vertical = key == uint32_t(plat::VK_UP) || key == uint32_t(plat::VK_DOWN);
    int nearest = cur, wrap = cur;
    bool foundNear = false, foundWrap = false;
    int32_t nearAt = 0, wrapAt = 0;
    const int count = std::min<int>(areas.areaCount, kClickAreaCount);
    for (int i = 0; i < count; ++i) {
        if (i == cur || !IsAreaEnabled(i)) continue;
        const ClickArea& a = areas.clickAreas[i];
        if (vertical ? !Overlap(c.left, c.right, a.left, a.right)
                     : !Overlap(c.top, c.bottom, a.top, a.bottom))
            continue;
        // With the current top at 100 and others at 200 and 300, Down picks 200, while Up finds
        // nothing above and wraps to 300. An area at exactly 100 is never chosen.
        const int32_t mine = vertical ? c.top : c.left;
        const int32_t theirs = vertical ? a.top : a.left;
        // Up and Left look for the largest coordinate below, Down and Right for
        // the smallest above; the wrap goes to the far end of the other side.
        const bool backwards = key == uint32_t(plat::VK_UP) || key == uint32_t(plat::VK_LEFT);
        if (backwards) {
            // >= lets the higher number win between equal coordinates.
            if (theirs < mine && (!foundNear || theirs >= nearAt))
                nearest = i, nearAt = theirs, foundNear = true;
            if (theirs > mine && (!foundWrap || theirs >= wrapAt))
                wrap = i, wrapAt = theirs, foundWrap = true;
        } else {
            if (theirs > mine && (!foundNear || theirs <= nearAt))
                nearest = i, nearAt = theirs, foundNear = true;
            if (theirs < mine && (!foundWrap || theirs <= wrapAt))
                wrap = i, wrapAt = theirs, foundWrap = true;
        }
    }
    // With no candidate at all, wrap is still cur and nothing moves.
    return foundNear ? nearest : wrap;
}

void CGameWnd::MoveAreaHighlightByKey(uint32_t vk) {
    // The first arrow key after the mouse starts from the area under the pointer; later ones go on
    // from currentArea.
    if (!areas.keyNavActive) {
        plat::POINT pt;
        plat::GetCursorPos(&pt);
        plat::ScreenToClient(&pt);
        areas.currentArea = int8_t(HitTestArea(pt));
        areas.keyNavActive = 1;
    }
    int next = areas.currentArea;
    if (!NavigateByTable(&next, vk)) next = NavigateByGeometry(areas.currentArea, vk);
    if (next < 0) next = areas.defaultArea;
    const bool backwards = vk == uint32_t(plat::VK_LEFT) || vk == uint32_t(plat::VK_UP);
    // Step 0 tries the target itself, then the numbers in the key's direction. The double
    // remainder keeps the result in range: from 0 backwards, step 1 gives -1, which becomes 63.
    for (int step = 0; step < kClickAreaCount; ++step) {
        const int candidate =
            ((next + (backwards ? -step : step)) % kClickAreaCount + kClickAreaCount) % kClickAreaCount;
        if (IsAreaEnabled(candidate)) {
            next = candidate;
            break;
        }
    }
    // With no enabled area at all there is nowhere to go: the current one stays.
    if (next < 0 || next >= kClickAreaCount || !IsAreaEnabled(next)) return;
    if (next == areas.currentArea) return;
    if (areas.areaHoverMode) {
        // During a hover wait the highlight is on screen: move the drawing with the flags.
        MoveDrawnHighlight(next);
    } else {
        // Nothing is drawn in this case; only the flags follow the keys.
        if (areas.currentArea >= 0) areas.clickAreas[areas.currentArea].highlighted = 0;
        areas.clickAreas[next].highlighted = 1;
    }
    areas.currentArea = int8_t(next);
}

// ---- hit map --------------------------------------------------------------------

uint8_t* CGameWnd::EnsureHitMap() {
    // An existing map is kept, so pictures and painted shapes add up until ClearHitMap. The result
    // is null when memory runs out.
    if (!areas.hitMap) {
        areas.hitMap.reset(new (std::nothrow) uint8_t[kMapBytes]);
        if (areas.hitMap) std::memset(areas.hitMap.get(), 0, kMapBytes);
    }
    return areas.hitMap.get();
}

bool CGameWnd::LoadHitMap(const char* name, int32_t x, int32_t y) {
    if (name == nullptr || *name == 0 || x < 0 || x > kMapWidth || y < 0 || y > kMapHeight) return false;
    if (!packs.gfxPack) return false;
    std::unique_ptr<CSurface> picture(packs.gfxPack->LoadRawImage(name));
    // The pixel bytes themselves become area numbers, so no other depth will do.
    if (!picture || picture->GetBitsPerPixel() != 8) return false;
    uint8_t* map = EnsureHitMap();
    if (map == nullptr) return false;
    const int32_t width = picture->GetSize().cx;
    const int32_t height = picture->GetSize().cy;
    // Clips at the right edge: a picture 100 wide placed 30 short of it copies 30 columns.
    const int32_t columns = std::min(width, kMapWidth - x);
    const uint8_t* bits = picture->GetBits();
    for (int32_t r = 0; r < height && y + r < kMapHeight; ++r) {
        if (columns <= 0) break;
        // Copied by rows because the picture's stride need not match the map's width; cells
        // outside the picture keep their values.
        std::memcpy(map + size_t(y + r) * kMapWidth + size_t(x),
                    bits + size_t(r) * size_t(picture->GetStride()), size_t(columns));
    }
    return true;
}

// Hit tests go back to rectangles alone, and the next load or paint starts from a zeroed map.
void CGameWnd::ClearHitMap() { areas.hitMap.reset(); }

// Operands: slot, source x, y, width, height, target x, y, the value and maskOnly.
// The source rectangle of the slot's picture is laid on the map at the target.
void CGameWnd::PaintHitMap(const int32_t v[9]) {
    if (vram == nullptr) return;
    // Any number is wrapped into 0-127: 130 becomes 2 and -1 becomes 127.
    const CSurface* source = vram->GetSlot(((v[0] % 128) + 128) % 128);
    if (source == nullptr) return;
    const int32_t sx = v[1], sy = v[2], width = v[3], height = v[4], dx = v[5], dy = v[6];
    // Only the low byte is kept, so 256 paints 0.
    const uint8_t value = uint8_t(v[7]);
    const bool maskOnly = v[8] != 0;
    const int32_t srcW = source->GetSize().cx, srcH = source->GetSize().cy;
    const int bpp = source->GetBitsPerPixel();
    if (bpp != 8 && bpp != 32) return;
    uint8_t* map = EnsureHitMap();
    if (map == nullptr) return;
    const uint8_t* bits = source->GetBits();
    const size_t stride = size_t(source->GetStride());
    // 64-bit counters keep position plus offset from overflowing on extreme operands; a zero or
    // negative size paints nothing.
    for (int64_t j = 0; j < height; ++j) {
        const int64_t ty = int64_t(dy) + j, syj = int64_t(sy) + j;
        if (ty < 0 || ty >= kMapHeight || syj < 0 || syj >= srcH) continue;
        for (int64_t i = 0; i < width; ++i) {
            const int64_t tx = int64_t(dx) + i, sxi = int64_t(sx) + i;
            // Pixels off either picture are skipped without shifting the rest: with a target x of
            // -5, source column sx + 5 lands on column 0.
            if (tx < 0 || tx >= kMapWidth || sxi < 0 || sxi >= srcW) continue;
            const uint8_t* px = bits + size_t(syj) * stride + size_t(sxi) * (bpp / 8);
            // At 32 bits the fourth byte is ignored, so a black pixel counts as unset whatever it
            // holds.
            const bool set = bpp == 8 ? px[0] != 0 : (px[0] | px[1] | px[2]) != 0;
            uint8_t& cell = map[size_t(ty) * kMapWidth + size_t(tx)];
            // With maskOnly, unset pixels leave the map alone, so shapes can be laid over each
            // other; without it they reset their cells to 0.
            if (set)
                cell = value;
            else if (!maskOnly)
                cell = 0;
        }
    }
}
