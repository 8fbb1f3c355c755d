/*
 * Keeps the picture slots, fills them by copying, stretching and loading, and composes the
 * displayed one with the message windows, scroll view, quake and overlay. Slot operations mostly
 * do not draw to the window: they work out the changed slot rectangle, RepaintSlotArea turns it
 * into window coordinates, and the repaint callback is told. OnPaint then does the drawing. The
 * origin links the two systems: window point p shows slot point p + origin. Slots, back buffer and
 * overlay are raw owning pointers, so replacing one means deleting the old. Init must succeed
 * before painting, since Compose may need the back buffer.
 */
#include "graphics/VramManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"

namespace {

constexpr plat::RECT kScreenRect{0, 0, CVramManager::kScreenWidth, CVramManager::kScreenHeight};

plat::RECT Offset(const plat::RECT& r, int32_t dx, int32_t dy) {
    return plat::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Rectangles that do not meet give the all-zero rectangle, never one with crossed sides, so
// results can be tested with IsEmpty or compared with SameRect.
plat::RECT Intersect(const plat::RECT& a, const plat::RECT& b) {
    plat::RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? plat::RECT{} : r;
}

// Script coordinates are 32-bit; x + width is formed in 64 bits and kept inside
// a range no surface operation can overflow.
constexpr int64_t kCoordLimit = int64_t(1) << 24;
int32_t ClampCoord(int64_t v) { return int32_t(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// Keeps the sides in the order given: a negative width leaves right below left instead of swapping
// them.
plat::RECT SpanRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return plat::RECT{ClampCoord(x), ClampCoord(y), ClampCoord(int64_t(x) + width),
                      ClampCoord(int64_t(y) + height)};
}

// Refuses where ClampCoord would cap. ZoomCopy needs this, because moving one corner of a stretch
// would change its scale.
bool InCoordRange(std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
        if (v < -kCoordLimit || v > kCoordLimit) return false;
    }
    return true;
}

// Null when the surface cannot be created, so each caller must check. The surface call takes the
// opposite flag, maskless, hence the negation.
std::unique_ptr<CSurface> NewBlackSurface(int32_t width, int32_t height, bool withMask = true) {
    auto s = std::make_unique<CSurface>();
    // Black, and by the fill rule a wholly transparent mask.
    if (!s->CreateBlack32(width, height, !withMask)) return nullptr;
    return s;
}

bool SameRect(const plat::RECT& a, const plat::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Counts colour data only, without mask or alpha plane: 640x480 at 32 bits is 1,228,800 bytes. An
// empty slot counts as 0.
int64_t ColourBytes(const CSurface* s) {
    if (!s) return 0;
    const CSurfaceSize size = s->GetSize();
    return int64_t(size.cx) * size.cy * (s->GetBitsPerPixel() / 8);
}

// Every caller may pass an empty intersection, which draws nothing.
void FillBlack(plat::DC* dc, const plat::RECT& rect) {
    if (!rect.IsEmpty()) dc->FillSolidRect(rect, 0);
}

}  // namespace

CVramManager::CVramManager() { gadPlayer_.Attach(this); }

CVramManager::~CVramManager() {
    // The windows go first, as they always did.
    msgWnds_.reset();
    // The manager owns the back buffer, the slots and the overlay outright; empty slots are null,
    // which delete accepts.
    delete backBuffer;
    for (CSurface*& s : slots) {
        delete s;
        s = nullptr;
    }
    delete overlaySurface;
}

bool CVramManager::Init(std::unique_ptr<CMsgWndOverlay> msgWnds) {
    // The back buffer only ever goes out as colour, so it has no mask plane to keep.
    for (CSurface** target : {&slots[0], &slots[1], &backBuffer}) {
        auto s = NewBlackSurface(kScreenWidth, kScreenHeight, target != &backBuffer);
        // A failure stops here with the surfaces already made left in place and the message
        // windows not set.
        if (!s) return false;
        // The old surface goes only once its replacement exists, so a failed allocation leaves the
        // previous one usable.
        delete *target;
        *target = s.release();
    }
    SetMsgWnds(std::move(msgWnds));
    return true;
}

bool CVramManager::SetMsgWnds(std::unique_ptr<CMsgWndOverlay> msgWnds) {
    // Without its message windows the game still runs: the set is dropped.
    msgWnds_.reset();
    // A set whose windows cannot be created is destroyed on return, and the forwarders at the end
    // of the file then answer for the missing set. The previous set is gone either way.
    if (msgWnds && msgWnds->CreateWindows()) msgWnds_ = std::move(msgWnds);
    return msgWnds_ != nullptr;
}

void CVramManager::TickAnimations(int32_t ticks, uint32_t) { gadPlayer_.TickAll(ticks); }
bool CVramManager::AnimationsRunning() const { return gadPlayer_.AnyRunning(); }

CSurface* CVramManager::GetDisplaySurface() const {
    // Does not look at displayOn: painting code has to test that separately. Null for a number out
    // of range as well as for an empty slot.
    return displayedSlot >= 0 && displayedSlot < kSlotCount ? slots[displayedSlot] : nullptr;
}

CSurface* CVramManager::GetSlot(int32_t slot) const {
    // SlotIndex answers a negative index for a number it does not accept, so its result must be
    // tested before it is used on the table.
    const int32_t i = SlotIndex(slot);
    return i < 0 ? nullptr : slots[i];
}

int64_t CVramManager::GetSlotBytes() const {
    // The back buffer and the overlay are not part of the sum, only the slots.
    int64_t total = 0;
    for (const CSurface* s : slots) total += ColourBytes(s);
    return total;
}

bool CVramManager::FitsBudget(int32_t index, int64_t bytes) const {
    // The slot's present picture is taken out of the total because the new one replaces it. With
    // 10 MB in all slots and 3 MB of that in this one, the new picture may take the budget less 7
    // MB.
    return bytes <= kSlotBudgetBytes - (GetSlotBytes() - ColourBytes(slots[index]));
}

void CVramManager::Repaint(const plat::RECT& windowRect) {
    // The callback may be unset, and an empty rectangle asks for nothing.
    if (repaint_ && !windowRect.IsEmpty()) repaint_(windowRect);
}

void CVramManager::RepaintAll() { Repaint(kScreenRect); }

void CVramManager::RepaintSlotArea(int32_t index, const plat::RECT& slotRect) {
    if (!IsDisplayed(index)) return;
    // Slot coordinates become window coordinates by taking the origin away: with originX 100, a
    // change at slot column 150 repaints from window column 50. What falls outside the window is
    // cut off.
    Repaint(Intersect(Offset(slotRect, -originX, -originY), kScreenRect));
}

// ---- slot operations ----------------------------------------------------------

bool CVramManager::SetupSlot(int32_t slot, int32_t width, int32_t height) {
    if (slot < 0 || slot >= kSlotCount) return false;
    // The slot is emptied before the size is looked at. A width or height of zero or less is
    // therefore the way to free a slot, and succeeds; a size that is refused also leaves the slot
    // empty.
    delete slots[slot];
    slots[slot] = nullptr;
    if (width > 0 && height > 0) {
        // Refused before anything is allocated. Sides beyond the surface limit (and
        // so any 64-bit size a 32-bit product would wrap) are refused by the surface
        // itself.
        if (int64_t(width) * height > kSlotBudgetBytes / 4 || !FitsBudget(slot, int64_t(width) * height * 4))
            return false;
        auto s = NewBlackSurface(width, height);
        if (!s) return false;
        slots[slot] = s.release();
    }
    // The old and new pictures may differ in size, so the whole window is repainted and not just
    // the new extent.
    if (IsDisplayed(slot)) RepaintAll();
    return true;
}

void CVramManager::DisplaySlot(int32_t slot, int32_t x, int32_t y) {
    if (slot < 0 || slot >= kSlotCount) return;
    // Showing what is already shown costs no repaint.
    if (displayOn && displayedSlot == slot && originX == x && originY == y) return;
    CSurface* s = slots[slot];
    // Only a 32-bit picture can be displayed. The test comes before any state is changed, so a
    // refused call leaves the present display as it was.
    if (!s || s->GetBitsPerPixel() != 32) return;
    displayOn = true;
    displayedSlot = slot;
    originX = x;
    originY = y;
    RepaintAll();
}

void CVramManager::DisplayOff() {
    if (!displayOn) return;
    // Slot and origin are kept; only the flag goes, which is why DisplaySlot tests the flag as
    // well before it calls a request redundant.
    displayOn = false;
    RepaintAll();
}

void CVramManager::ClearSlot(int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    if (slot < 0 || slot >= kSlotCount || !slots[slot]) return;
    slots[slot]->Fill(r, g, b);
    if (IsDisplayed(slot)) RepaintAll();
}

// Returns the area to repaint, in slot coordinates, and not a success flag: it is empty when the
// copy fails and also when it succeeds in a slot that is not displayed.
plat::RECT CVramManager::CopyIntoSlot(int32_t slot, plat::POINT dest, const CSurface& source,
                                      const plat::RECT& srcRect) {
    const int32_t i = SlotIndex(slot);
    if (i < 0 || !slots[i]) return plat::RECT{};
    plat::RECT out{};
    // Copy takes the rectangle by pointer and may change it, so it gets a local one.
    plat::RECT src = srcRect;
    if (!slots[i]->Copy(&out, dest, &source, &src)) return plat::RECT{};
    return IsDisplayed(i) ? out : plat::RECT{};
}

void CVramManager::CopySlot(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                            int32_t dx, int32_t dy) {
    const int32_t si = SlotIndex(src), di = SlotIndex(dst);
    // An empty destination is not tested here: CopyIntoSlot answers it with an empty rectangle,
    // which the repaint then ignores.
    if (si < 0 || di < 0 || !slots[si]) return;
    const plat::RECT written =
        CopyIntoSlot(di, {ClampCoord(dx), ClampCoord(dy)}, *slots[si], SpanRect(sx, sy, width, height));
    RepaintSlotArea(di, written);
}

void CVramManager::CopySlotTransparent(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                       int32_t dst, int32_t dx, int32_t dy) {
    // The same path as CopySlot, except that it tests the destination itself and passes the
    // written area on without asking whether the slot is displayed, since RepaintSlotArea does
    // that.
    const int32_t si = SlotIndex(src), di = SlotIndex(dst);
    if (si < 0 || di < 0 || !slots[si] || !slots[di]) return;
    plat::RECT out{};
    plat::RECT rect = SpanRect(sx, sy, width, height);
    if (!slots[di]->CopyTransparent(&out, {ClampCoord(dx), ClampCoord(dy)}, slots[si], &rect)) return;
    RepaintSlotArea(di, out);
}

bool CVramManager::ZoomCopy(int32_t mode, int32_t src, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                            int32_t dst, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
    const int32_t si = SlotIndex(src), di = SlotIndex(dst);
    if (si < 0 || di < 0 || !slots[si] || !slots[di]) return false;
    if (mode != 0 && mode != 1) return false;
    // Extents are formed in 64 bits and capped: nothing larger than a surface can
    // be stretched, and the coordinates stay where no sum overflows.
    if (!InCoordRange({sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1})) return false;
    // The corners may come in either order, so the extents are absolute. Reversed sides are not an
    // error but mirror the picture.
    const int64_t dw = std::abs(int64_t(dx1) - dx0), dh = std::abs(int64_t(dy1) - dy0);
    const int64_t sw = std::abs(int64_t(sx1) - sx0), sh = std::abs(int64_t(sy1) - sy0);
    // A side of zero has nothing to stretch and is refused before a work surface is made.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return false;
    if (std::max({dw, dh, sw, sh}) > imagefmt::kMaxSide) return false;
    CSurface* source = slots[si];
    CSurface* target = slots[di];
    if (mode == 0) {
        // Mode 0 stretches straight into the target and pastes every pixel; mirroring follows from
        // the order of the corners.
        target->StretchFrom(source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
    } else {
        // The stretched picture is pasted with black as transparent. Reversed
        // destination sides mirror, as the stretch does.
        auto work = std::make_unique<CSurface>();
        if (!work->Create32(int32_t(dw), int32_t(dh), false)) return false;
        // Reversed sides are mirrored inside the work surface. With dx0 = 200 and dx1 = 100, dw is
        // 100, wx0 is 100 and the far side dw - wx0 is 0, so the stretch runs from 100 down to 0.
        // The result is then pasted upright at column 100, the smaller of the two.
        const int32_t wx0 = dx1 < dx0 ? int32_t(dw) : 0, wy0 = dy1 < dy0 ? int32_t(dh) : 0;
        work->StretchFrom(source, sx0, sy0, sx1, sy1, wx0, wy0, int32_t(dw) - wx0, int32_t(dh) - wy0);
        plat::RECT out{};
        plat::RECT whole{0, 0, int32_t(dw), int32_t(dh)};
        target->CopyTransparent(&out, {std::min(dx0, dx1), std::min(dy0, dy1)}, work.get(), &whole);
    }
    // The sides are put in order here because a rectangle with crossed sides would count as empty
    // and no repaint would follow.
    RepaintSlotArea(
        di, plat::RECT{std::min(dx0, dx1), std::min(dy0, dy1), std::max(dx0, dx1), std::max(dy0, dy1)});
    return true;
}

void CVramManager::CopySurfaceToSlot(int32_t slot, plat::POINT dest, const CSurface& source,
                                     const plat::RECT& srcRect) {
    const int32_t i = SlotIndex(slot);
    if (i < 0 || !slots[i]) return;
    plat::RECT src = srcRect;
    // Asks for no repaint: a caller that writes into the displayed slot has to see to that itself.
    slots[i]->CopyWithAlpha(dest, &source, &src);
}

bool CVramManager::LoadImageToSlot(int32_t slot, const char* name) {
    const int32_t i = SlotIndex(slot);
    if (i < 0 || !gfxPack_) return false;
    // An 8-bit picture is not kept or merged with. It goes first, so the slot counts as empty
    // below, and a load that then fails leaves it empty.
    if (slots[i] && slots[i]->GetBitsPerPixel() == 8) {
        delete slots[i];
        slots[i] = nullptr;
    }
    plat::RECT changed{};
    if (!slots[i]) {
        // An empty slot loads quietly: the opcode's own message is enough.
        CSurface* picture = gfxPack_->LoadImage(name, 1);
        if (!picture) return false;
        // The loaded picture is owned here until the slot takes it, so a refusal has to delete it.
        if (!FitsBudget(i, ColourBytes(picture))) {
            delete picture;
            return false;
        }
        slots[i] = picture;
        changed = plat::RECT{0, 0, picture->GetSize().cx, picture->GetSize().cy};
    } else {
        std::unique_ptr<CSurface> picture(gfxPack_->LoadImage(name, 0));
        if (!picture) return false;
        const CSurfaceSize old = slots[i]->GetSize(), pic = picture->GetSize();
        // Only a picture at least as large on both sides replaces the old one directly. An old
        // 640x480 and a new 800x400 go the other way and give a merged 800x480.
        if (pic.cx >= old.cx && pic.cy >= old.cy) {
            // Tested while the old picture is still in the slot, so going over the budget leaves
            // the slot unchanged.
            if (!FitsBudget(i, ColourBytes(picture.get()))) return false;
            delete slots[i];
            slots[i] = picture.release();
            changed = plat::RECT{0, 0, pic.cx, pic.cy};
        } else {
            // A smaller picture goes into the top-left corner of a black picture
            // of the larger extent on each side.
            const int32_t w = std::max(old.cx, pic.cx), h = std::max(old.cy, pic.cy);
            if (!FitsBudget(i, int64_t(w) * h * 4)) return false;
            const bool maskless = picture->IsMaskless();
            auto merged = std::make_unique<CSurface>();
            if (!merged->Create32(w, h, maskless)) return false;
            // A maskless picture gets a maskless merged surface with an alpha plane in place of
            // the mask, allocated before the copy that brings the alpha along.
            if (maskless && !merged->AllocAlpha(w, h, true)) return false;
            plat::RECT whole{0, 0, pic.cx, pic.cy};
            merged->CopyWithAlpha({0, 0}, picture.get(), &whole);
            // The old picture gives the merged one its extent but none of its pixels. It is
            // deleted only now, so each failure above leaves the slot as it was.
            delete slots[i];
            slots[i] = merged.release();
            changed = plat::RECT{0, 0, w, h};
        }
    }
    RepaintSlotArea(i, changed);
    return true;
}

bool CVramManager::LoadSaveThumbnailToSlot(int32_t saveSlot, int32_t vramSlot, int32_t x, int32_t y) {
    const int32_t i = SlotIndex(vramSlot);
    if (i < 0 || !slots[i] || !saveReader_) return false;
    // The stored thumbnail is packed at three bytes per pixel with no padding between rows, while
    // the surface is walked by its own stride. That is why the rows are copied one by one.
    std::vector<uint8_t> rgb(size_t(kThumbWidth) * kThumbHeight * 3);
    // The read must fill the whole buffer or fail; on failure the slot has not been touched.
    if (!saveReader_(saveSlot, kThumbPixelOffset, rgb.data(), rgb.size())) return false;
    auto thumb = NewBlackSurface(kThumbWidth, kThumbHeight);  // its mask is wholly transparent
    if (!thumb) return false;
    for (int32_t row = 0; row < kThumbHeight; ++row) {
        uint8_t* dst = thumb->GetBits() + int64_t(row) * thumb->GetStride();
        const uint8_t* src = rgb.data() + size_t(row) * kThumbWidth * 3;
        for (int32_t col = 0; col < kThumbWidth; ++col) {
            dst[col * 4] = src[col * 3];
            dst[col * 4 + 1] = src[col * 3 + 1];
            dst[col * 4 + 2] = src[col * 3 + 2];
            dst[col * 4 + 3] = 0;
        }
    }
    // The thumbnail's transparent mask goes along; the window changes at the
    // next repaint.
    plat::RECT out{};
    plat::RECT whole{0, 0, kThumbWidth, kThumbHeight};
    slots[i]->Copy(&out, {ClampCoord(x), ClampCoord(y)}, thumb.get(), &whole);
    return true;
}

// The caller owns the returned surface and must delete it. Null means nothing is displayed or
// memory ran out.
CSurface* CVramManager::CaptureScreen() {
    CSurface* shown = GetDisplaySurface();
    if (!shown) return nullptr;
    const CSurfaceSize size = shown->GetSize();
    // At least as large as the window on each side, and larger when the slot is: a slot of 800x300
    // gives a capture of 800x480, black below row 300.
    auto capture = NewBlackSurface(std::max(size.cx, kScreenWidth), std::max(size.cy, kScreenHeight));
    if (!capture) return nullptr;
    plat::RECT out{};
    CSurface* scrollSource = scrollActive ? GetSlot(scrollSlot) : nullptr;
    if (scrollSource) {
        plat::RECT src = scrollSrcRect;
        // The capture is in slot coordinates, so the window position of the view is moved by the
        // origin.
        capture->Copy(&out, {scrollView.left + originX, scrollView.top + originY}, scrollSource, &src);
    } else {
        plat::RECT whole{0, 0, size.cx, size.cy};
        capture->Copy(&out, {0, 0}, shown, &whole);
    }
    // Drawn last so the windows lie over the picture.
    if (msgWnds_) msgWnds_->DrawAll(capture.get(), {0, 0}, plat::RECT{0, 0, size.cx, size.cy});
    return capture.release();
}

void CVramManager::DrawMessageWindows(CSurface* target, plat::POINT at, const plat::RECT& source) {
    if (msgWnds_ && target) msgWnds_->DrawAll(target, at, source);
}

// ---- painting -------------------------------------------------------------------

void CVramManager::Compose(plat::DC* dc, const plat::RECT& source, plat::POINT dest) {
    CSurface* shown = GetDisplaySurface();
    if (!dc || !shown) return;
    // The window area this paint covers; what the slot does not cover is black.
    const plat::RECT window =
        Intersect(plat::RECT{dest.x, dest.y, dest.x + source.Width(), dest.y + source.Height()}, kScreenRect);
    // While an effect owns the display, the bare slot goes out: no message windows, no scroll view
    // and no black fill.
    if (effectInProgress) {
        shown->BltToDC(dc, &source, dest);
        return;
    }
    CSurface* scrollSource = scrollActive ? GetSlot(scrollSlot) : nullptr;
    // Whether the slot's pixels cover the whole window area (nothing left to blacken).
    const CSurfaceSize size = shown->GetSize();
    const plat::RECT inSlot = Intersect(source, plat::RECT{0, 0, size.cx, size.cy});
    // The part of the source that lies in the slot is moved to the window and compared with the
    // area to paint. For a 640x480 slot with originX 100, a full paint asks for columns 100 to
    // 740, the slot has them up to 640, and they land on window columns 0 to 540. The remaining
    // 100 columns need black.
    const bool slotCovers =
        SameRect(Intersect(Offset(inSlot, dest.x - source.left, dest.y - source.top), window), window);
    // State 0 means no window is open or hidden. A hidden one answers 2 and still takes the
    // composed path.
    if (WndGetOpenStateAll() == 0 && !scrollSource) {
        // Nothing is drawn over the picture: the back buffer would only be a
        // second copy of the same pixels, so the slot goes straight out.
        if (!slotCovers) FillBlack(dc, window);
        shown->BltToDC(dc, &source, dest);
        return;
    }
    // The picture is composed at the destination in a surface that mirrors the
    // window: the window image itself when it is a plain 640x480 image, otherwise the
    // back buffer, whose window area is then copied out.
    plat::Bitmap* image = dc->Target();
    // Made once and kept; AttachView points it at the current window image on each paint.
    if (!windowView) windowView = std::make_unique<CSurface>();
    // Writing into the image's pixels goes past the drawing context, so a clip region would have
    // no effect. With one set, the back buffer is used and the final blit goes through the
    // context.
    const bool direct = image && !dc->GetClipRegion() && image->Width() == kScreenWidth &&
                        image->Height() == kScreenHeight && windowView->AttachView(*image);
    CSurface* target = direct ? windowView.get() : backBuffer;
    // The target still holds an earlier paint, so wherever the copy below may leave gaps it is
    // blackened first. When the slot covers the area the fill is saved.
    if (scrollSource || !slotCovers) target->FillRectRGB(window, 0, 0, 0);
    plat::RECT out{};
    if (scrollSource) {
        plat::RECT src = scrollSrcRect;
        target->Copy(&out, {scrollView.left + originX, scrollView.top + originY}, scrollSource, &src);
    } else {
        plat::RECT src = source;
        target->Copy(&out, dest, shown, &src);
    }
    if (msgWnds_) msgWnds_->DrawAll(target, dest, source);
    // Only the area of this paint is copied out. The direct path needs no copy, since its target
    // is the window image itself.
    if (!direct) backBuffer->BltToDC(dc, &window, {window.left, window.top});
}

void CVramManager::ComposeQuake(plat::DC* dc) {
    const int32_t ox = originX, oy = originY, dx = quakeDx, dy = quakeDy;
    // In phase 2 the picture moves left and up, otherwise right and down. With dx = 8, phase 2
    // shows 632 columns from ox + 8 at window column 0; the other phase shows 632 columns from ox
    // at window column 8.
    if (quakePhase == 2) {
        Compose(dc, plat::RECT{ox + dx, oy + dy, ox + kScreenWidth, oy + kScreenHeight}, {0, 0});
    } else {
        Compose(dc, plat::RECT{ox, oy, ox - dx + kScreenWidth, oy - dy + kScreenHeight}, {dx, dy});
    }
    // The strips left bare by the shift are blacked after composing, so nothing drawn by Compose
    // stays in them.
    dc->PatBlt(quakeStripX, 0, dx, kScreenHeight, plat::BLACKNESS);
    dc->PatBlt(0, quakeStripY, kScreenWidth, dy, plat::BLACKNESS);
}

bool CVramManager::OverlayCovers(const plat::RECT& windowRect) const {
    if (!overlaySurface || !overlaySurface->ColourBitmap().IsCreated()) return false;
    const CSurfaceSize size = overlaySurface->GetSize();
    // The overlay's rectangle may be larger than its surface, and only the common part gets
    // painted. Counting the whole rectangle would leave gaps with nothing composed beneath.
    const plat::RECT painted = Intersect(
        overlayRect,
        plat::RECT{overlayRect.left, overlayRect.top, overlayRect.left + size.cx, overlayRect.top + size.cy});
    // An empty area is refused on its own, because two empty intersections would otherwise compare
    // as equal.
    return !windowRect.IsEmpty() && SameRect(Intersect(windowRect, painted), windowRect);
}

void CVramManager::OnPaint(plat::DC* dc, const plat::RECT* update) {
    if (!dc) return;
    // An effect's frame that covers the whole area hides everything under it:
    // nothing is composed only to be painted over.
    if (OverlayCovers(update ? *update : kScreenRect)) {
        PaintOverlay(dc, update ? *update : kScreenRect);
        return;
    }
    // With nothing to show, the whole window goes black whatever the update rectangle, but an
    // overlay is still painted on top.
    if (!displayOn || !GetDisplaySurface()) {
        FillBlack(dc, kScreenRect);
        if (overlaySurface) PaintOverlay(dc, update ? *update : kScreenRect);
        return;
    }
    if (quakeActive) {
        ComposeQuake(dc);  // the update rectangle plays no part while the screen shakes
    } else if (update) {
        // The update rectangle is in window coordinates; adding the origin gives the slot area to
        // read, and it is drawn back at its own window position.
        Compose(dc, Offset(*update, originX, originY), {update->left, update->top});
    } else {
        Compose(dc, plat::RECT{originX, originY, originX + kScreenWidth, originY + kScreenHeight}, {0, 0});
    }
    // Painted after Compose, so the overlay lies over the message windows too.
    if (overlaySurface) PaintOverlay(dc, update ? *update : kScreenRect);
}

// Draws what the window shows in `rect` at (dx, dy) of another drawing context, working straight
// from the slot without the back buffer. The message windows are not drawn.
void CVramManager::PaintRect(const plat::RECT& rect, plat::DC* dc, int32_t dx, int32_t dy) {
    if (!dc) return;
    const plat::RECT target{dx, dy, dx + rect.Width(), dy + rect.Height()};
    CSurface* shown = GetDisplaySurface();
    FillBlack(dc, target);  // parts the picture does not cover stay black
    if (!displayOn || !shown) return;
    // Window point p shows slot point p + shift.
    int32_t shiftX = originX, shiftY = originY;
    if (quakeActive) {
        // Matches the shift of ComposeQuake. With origin 0 and quakeDx 8, window column 20 shows
        // slot column 28 in phase 2 and column 12 otherwise.
        const int32_t sign = quakePhase == 2 ? 1 : -1;
        shiftX += sign * quakeDx;
        shiftY += sign * quakeDy;
    }
    plat::RECT src = Offset(rect, shiftX, shiftY);
    shown->BltToDC(dc, &src, {dx, dy});
    // Maps a part of the window to the target: its distance from the corner of rect is added to
    // (dx, dy).
    auto toTarget = [&](const plat::RECT& windowPart) {
        return plat::POINT{windowPart.left - rect.left + dx, windowPart.top - rect.top + dy};
    };
    if (quakeActive) {
        // The two bare strips of the quake, in window coordinates, each cut to the part that falls
        // inside rect.
        for (const plat::RECT& strip : {plat::RECT{quakeStripX, 0, quakeStripX + quakeDx, kScreenHeight},
                                        plat::RECT{0, quakeStripY, kScreenWidth, quakeStripY + quakeDy}}) {
            const plat::RECT part = Intersect(strip, rect);
            if (part.IsEmpty()) continue;
            const plat::POINT at = toTarget(part);
            dc->PatBlt(at.x, at.y, part.Width(), part.Height(), plat::BLACKNESS);
        }
    }
    if (overlaySurface) {
        // The overlay is a picture of its window rectangle.
        const plat::RECT part = Intersect(overlayRect, rect);
        const plat::RECT from = Offset(part, -overlayRect.left, -overlayRect.top);
        if (!part.IsEmpty()) overlaySurface->BltToDC(dc, &from, toTarget(part));
    }
    CSurface* scrollSource = scrollActive ? GetSlot(scrollSlot) : nullptr;
    if (scrollSource) {
        const plat::RECT part = Intersect(scrollView, rect);
        if (!part.IsEmpty()) {
            // Scroll picture column = window column - view left + source left: with the view at 40
            // and its source at 200, window column 60 is read from column 220.
            const plat::RECT from =
                Offset(part, scrollSrcRect.left - scrollView.left, scrollSrcRect.top - scrollView.top);
            scrollSource->BltToDC(dc, &from, toTarget(part));
        }
    }
}

// ---- message-window forwarders ---------------------------------------------------
// Each does nothing, and answers 0, false or null, while there is no window set
// (its creation failed).

bool CVramManager::WndExists(int32_t n) const { return msgWnds_ && msgWnds_->HasWindow(n); }
void CVramManager::WndSlideShowHideAll(int32_t hide) {
    // The bound is the overlay's window count, so it holds without a set too; the single-window
    // call does the test.
    for (int32_t n = 0; n < CMsgWndOverlay::kWindowCount; ++n) WndSlideShowHide(n, hide);
}
void CVramManager::WndSlideShowHide(int32_t n, int32_t hide) {
    if (msgWnds_) msgWnds_->SlideShowHide(n, hide);
}
// One open window decides the answer at once, so 1 outranks 2. 2 means that none is open but at
// least one is hidden, and 0 that there is neither. Compose relies on 0 to send the slot out
// without composing.
int32_t CVramManager::WndGetOpenStateAll() {
    bool anyHidden = false;
    for (int32_t n = 0; n < CMsgWndOverlay::kWindowCount; ++n) {
        const int32_t state = WndGetOpenState(n);
        if (state == 1) return 1;
        anyHidden = anyHidden || state == 2;
    }
    return anyHidden ? 2 : 0;
}
int32_t CVramManager::WndGetOpenState(int32_t n) { return msgWnds_ ? msgWnds_->GetOpenState(n) : 0; }
void CVramManager::WndOnLButtonDown(uint32_t flags, int32_t x, int32_t y) {
    if (msgWnds_) msgWnds_->OnLButtonDown(flags, x, y);
}
void CVramManager::WndOnLButtonUp(uint32_t flags, int32_t x, int32_t y) {
    if (msgWnds_) msgWnds_->OnLButtonUp(flags, x, y);
}
void CVramManager::WndOnMouseMove(uint32_t flags, int32_t x, int32_t y) {
    if (msgWnds_) msgWnds_->OnMouseMove(flags, x, y);
}
void CVramManager::WndUpdateAll() {
    if (msgWnds_) msgWnds_->UpdateAll();
}
uint32_t CVramManager::WndUpdateWakeDelay() const {
    // Without windows there is nothing to wake for, so the answer is the longest delay and not 0,
    // which would ask for an immediate wake.
    return msgWnds_ ? msgWnds_->UpdateWakeDelay() : UINT32_MAX;
}
bool CVramManager::WndAnyWaitingClick() { return msgWnds_ && msgWnds_->AnyWaitingClick(); }
int32_t CVramManager::WndGetPageCharCount() { return msgWnds_ ? int32_t(msgWnds_->GetPageCharCount()) : 0; }
void CVramManager::WndSetPageCharCount(int32_t count) {
    if (msgWnds_) msgWnds_->SetPageCharCount(uint32_t(count));
}
void CVramManager::WndStopTypingAll() {
    if (msgWnds_) msgWnds_->StopTypingAll();
}
void CVramManager::WndSetPosition(int32_t n, int32_t x, int32_t y) {
    if (msgWnds_) msgWnds_->SetPosition(n, x, y);
}
bool CVramManager::WndLoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask,
                                const char* part2, const char* buttonA, const char* buttonB) {
    return msgWnds_ && msgWnds_->LoadParts(n, frame, part1, hitMask, part2, buttonA, buttonB);
}
void CVramManager::WndSetCharName(int32_t n, int32_t slot, const char* name, size_t length) {
    if (!msgWnds_) return;
    // The script gives the name with its length; the set takes it terminated.
    char buffer[256] = {};
    if (name) std::memcpy(buffer, name, std::min(length, sizeof buffer - 1));
    msgWnds_->SetCharName(n, slot, buffer);
}
void CVramManager::WndSetTextDelay(int32_t n, int32_t ms) {
    if (msgWnds_) msgWnds_->SetTextDelay(n, ms);
}
void CVramManager::WndSetFontSize(int32_t n, int32_t size) {
    if (msgWnds_) msgWnds_->SetFontSize(n, size);
}
void CVramManager::WndSetFontStyleBits(int32_t n, int32_t bits) {
    if (msgWnds_) msgWnds_->SetFontStyleBits(n, bits);
}
void CVramManager::WndOpenText(int32_t n) {
    if (msgWnds_) msgWnds_->OpenText(n);
}
void CVramManager::WndOpenChoice(int32_t n, int32_t count, int32_t optionBits) {
    if (msgWnds_) msgWnds_->OpenChoice(n, count, optionBits);
}
void CVramManager::WndCloseTextAll() {
    // Goes through the single-window call, which tests for the set each time.
    for (int32_t n = 0; n < CMsgWndOverlay::kWindowCount; ++n) WndCloseText(n);
}
void CVramManager::WndCloseChoiceAll() {
    for (int32_t n = 0; n < CMsgWndOverlay::kWindowCount; ++n) WndCloseChoice(n);
}
void CVramManager::WndCloseText(int32_t n) {
    if (msgWnds_) msgWnds_->CloseText(n);
}
void CVramManager::WndCloseChoice(int32_t n) {
    if (msgWnds_) msgWnds_->CloseChoice(n);
}
void CVramManager::WndPutMessage(int32_t n, const uint8_t* stream, int32_t length) {
    if (msgWnds_) msgWnds_->PutMessage(n, stream, length);
}
void CVramManager::WndSetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w,
                                    int32_t h) {
    if (msgWnds_) msgWnds_->SetChoiceItem(n, i, text, x, y, w, h);
}
void CVramManager::WndClearChoices(int32_t n) {
    if (msgWnds_) msgWnds_->ClearChoices(n);
}
void CVramManager::WndShuffleChoices(int32_t n) {
    if (msgWnds_) msgWnds_->ShuffleChoices(n);
}
void CVramManager::WndAddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                               plat::COLORREF colour1, plat::COLORREF colour2) {
    if (msgWnds_) msgWnds_->AddLabel(n, text, x, y, w, h, colour1, colour2);
}
void CVramManager::WndChoiceInput(int32_t n, int32_t variable, int32_t mode) {
    if (msgWnds_) msgWnds_->ChoiceInput(n, variable, mode);
}
void CVramManager::WndSetChoiceColours(int32_t n, const plat::COLORREF* colours) {
    if (msgWnds_) msgWnds_->SetChoiceColours(n, colours);
}
void CVramManager::WndSetColour(int32_t n, int32_t slot, plat::COLORREF colour) {
    if (msgWnds_) msgWnds_->SetColour(n, slot, colour);
}
void CVramManager::WndSetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild) {
    if (msgWnds_) msgWnds_->SetFontStyle(n, which, value, rebuild);
}
void CVramManager::WndSetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (msgWnds_) msgWnds_->SetLogRect(left, top, right, bottom);
}
void CVramManager::WndSetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (msgWnds_) msgWnds_->SetMessageRect(n, left, top, right, bottom);
}
void CVramManager::WndSetFacePos(int32_t n, int32_t x, int32_t y) {
    if (msgWnds_) msgWnds_->SetFacePos(n, x, y);
}
void CVramManager::WndSetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line) {
    if (msgWnds_) msgWnds_->SetMultiLineStream(n, stream, length, line);
}
void CVramManager::WndStartMultiLine(int32_t n, const uint8_t* stream, int32_t length) {
    if (msgWnds_) msgWnds_->StartMultiLine(n, stream, length);
}
void CVramManager::WndAddVoicePrefix(int32_t character, const char* prefix) {
    if (msgWnds_) msgWnds_->AddVoicePrefix(character, prefix);
}
void CVramManager::WndSetDefaultSpeaker(int32_t character) {
    if (msgWnds_) msgWnds_->SetDefaultSpeaker(character);
}
bool CVramManager::WndHasBacklog() { return msgWnds_ && msgWnds_->HasBacklog(); }
void CVramManager::WndResetLog() {
    if (msgWnds_) msgWnds_->ResetLog();
}
void CVramManager::WndSetLogColours(plat::COLORREF colour1, plat::COLORREF colour2) {
    if (msgWnds_) msgWnds_->SetLogColours(colour1, colour2);
}
void CVramManager::WndSetPageCounter(const int32_t* values) {
    if (msgWnds_) msgWnds_->SetPageCounter(values);
}
void CVramManager::WndSetLogCharsPerLine(int32_t count) {
    if (msgWnds_) msgWnds_->SetLogCharsPerLine(count);
}
void CVramManager::WndSetLogLineMetrics(int32_t gap, int32_t value) {
    if (msgWnds_) msgWnds_->SetLogLineMetrics(gap, value);
}
void CVramManager::WndRelayoutLog() {
    if (msgWnds_) msgWnds_->RelayoutLog();
}
int32_t CVramManager::WndGetLogPageCount() { return msgWnds_ ? msgWnds_->GetLogPageCount() : 0; }
void CVramManager::WndGetLogPageVoice(int32_t page, char* buffer) {
    // Without a set the buffer is not written, so the caller should have put a valid string in it
    // beforehand.
    if (msgWnds_) msgWnds_->GetLogPageVoice(page, buffer);
}
bool CVramManager::WndGetLogPageEntry(int32_t page, CLogEntry* entry) {
    // False without a set leaves the entry untouched; its contents may be used only when the
    // answer is true.
    return msgWnds_ && msgWnds_->GetLogPageEntry(page, entry);
}
int32_t CVramManager::WndGetLogPageSpeaker(int32_t page) {
    // An exception to the rule for these forwarders: the answer without a set is -1 and not 0.
    return msgWnds_ ? msgWnds_->GetLogPageSpeaker(page) : -1;
}
void CVramManager::WndDrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface,
                                      plat::RECT* outRect, int32_t size, plat::COLORREF colour,
                                      plat::COLORREF shadow, int32_t spacing, int32_t extraHeight) {
    // Without a set nothing is drawn and outRect keeps whatever the caller put in it.
    if (msgWnds_)
        msgWnds_->DrawLogToScreen(page, x, y, surface, outRect, size, colour, shadow, spacing, extraHeight);
}
void CVramManager::WndOnKeyDown(int32_t key) {
    if (msgWnds_) msgWnds_->OnKeyDown(key);
}
void CVramManager::WndOnKeyUp(int32_t key) {
    if (msgWnds_) msgWnds_->OnKeyUp(key);
}
CSurface* CVramManager::WndGetFrameImage(int32_t n) {
    // Null without a set, so the result has to be tested before use.
    return msgWnds_ ? msgWnds_->GetFrameImage(n) : nullptr;
}
void CVramManager::WndActivateAll(plat::POINT point) {
    if (msgWnds_) msgWnds_->ActivateAll(point);
}
void CVramManager::WndOpenTextSliding(int32_t n, int32_t duration) {
    if (msgWnds_) msgWnds_->OpenTextSliding(n, duration);
}
void CVramManager::WndCloseTextSliding(int32_t n, int32_t duration) {
    if (msgWnds_) msgWnds_->CloseTextSliding(n, duration);
}
bool CVramManager::WndAnySliding() { return msgWnds_ && msgWnds_->AnySliding(); }
