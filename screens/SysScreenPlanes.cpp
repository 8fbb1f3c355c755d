// The pictures of the screen base: planes and their ownership, the copies between
// them with the dirty rectangle, picture cells, the hit mask, the navigation table,
// the composed button looks and the sprite movers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "res/ScreenText.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenHost.h"

namespace {

// One byte per picture point, row after row, holding the number of the button there or kNoButton.
constexpr size_t kHitMaskBytes = size_t(CSysScreen::kWidth) * CSysScreen::kHeight;

// Right and bottom lie just outside the area: 10, 20, 30, 40 gives the rectangle 10, 20, 40, 60.
plat::RECT RectOf(int32_t x, int32_t y, int32_t w, int32_t h) { return plat::RECT{x, y, x + w, y + h}; }

}  // namespace

// ---- planes ----

void CSysScreen::SetPlane(int i, CSurface* surface, int32_t planeKind) {
    // The caller has checked the index. The old kind decides whether the old surface is deleted,
    // so surface and kind must change together; setting the same surface again changes only its
    // kind and deletes nothing.
    Plane& plane = planes[size_t(i)];
    // Every owned surface goes with its plane, captures (kind 2) as well as
    // loaded and created ones.
    if (plane.surface != surface && OwnsKind(plane.kind)) delete plane.surface;
    plane.surface = surface;
    plane.kind = planeKind;
}

// A failed attach empties the plane, and the picture it had is let go. LoadPlane and CreatePlane
// differ here: they keep the old picture when they fail.
bool CSysScreen::AttachPlane(int i, int32_t planeKind) {
    if (!ValidPlane(i)) return false;
    CSurface* surface = nullptr;
    CVramManager* vram = host->GetVram();
    if (planeKind == kPlaneSnapshot) {
        surface = host->GetSnapshotSurface();
    } else if (planeKind == kPlaneThumbnails) {
        surface = host->GetThumbnailSurface();
    } else if (planeKind == kPlaneCapture) {
        surface = vram ? vram->CaptureScreen() : nullptr;
    } else if (planeKind == kPlaneFrameImage) {
        surface = vram ? vram->WndGetFrameImage(0) : nullptr;
    } else if (planeKind >= kPlaneVramSlot0 && planeKind <= kPlaneVramSlot7) {
        // The kinds from kPlaneVramSlot0 to kPlaneVramSlot7 are consecutive, so the difference is
        // the slot number 0..7.
        surface = vram ? vram->GetSlot(planeKind - kPlaneVramSlot0) : nullptr;
    }
    if (!surface) {
        SetPlane(i, nullptr, kPlaneOwned);
        return false;
    }
    SetPlane(i, surface, planeKind);
    return true;
}

// A null surface is refused and leaves the plane as it was; ReleasePlane is the way to empty one.
bool CSysScreen::AttachSurface(int i, CSurface* surface) {
    if (!ValidPlane(i) || !surface) return false;
    SetPlane(i, surface, kPlaneAttached);
    return true;
}

bool CSysScreen::LoadPlane(int i, const char* name) {
    if (!ValidPlane(i) || !name) return false;
    CGfxPackFile* pack = host->GetGfxPack();
    CSurface* surface = pack ? pack->LoadImage(name, 1) : nullptr;
    if (!surface) {
        char text[300];
        // The resource text is itself the format and must have exactly one place for a string, the
        // picture's name. A message too long for the buffer is cut at 299 bytes.
        std::snprintf(text, sizeof text, plat::Sjis(res::screen::kLoadFailed).c_str(), name);
        host->ShowWindowMessage(text);
        return false;
    }
    SetPlane(i, surface, kPlaneOwned);
    return true;
}

bool CSysScreen::CreatePlane(int i, int32_t width, int32_t height) {
    if (!ValidPlane(i) || width <= 0 || height <= 0) return false;
    // The smart pointer frees a half-made surface on failure; the plane takes over only a picture
    // that has both its colours and its alpha.
    auto surface = std::make_unique<CSurface>();
    if (!surface->CreateBlack32(width, height, true) || !surface->AllocAlpha(width, height, true))
        return false;
    SetPlane(i, surface.release(), kPlaneOwned);
    return true;
}

bool CSysScreen::ReleasePlane(int i) {
    if (!ValidPlane(i)) return false;
    SetPlane(i, nullptr, kPlaneOwned);
    return true;
}

// Tells whether drawing on the plane changes what the window shows. Copies to other planes need no
// repaint, so they leave the dirty rectangle alone.
bool CSysScreen::IsScreenLinked(int i) const {
    if (!ValidPlane(i)) return false;
    const int32_t planeKind = planes[size_t(i)].kind;
    return planeKind == kPlaneSnapshot || planeKind == kPlaneFrameImage;
}

CSurface* CSysScreen::GetPlaneSurface(int i) const { return PlaneSurface(i); }
int32_t CSysScreen::GetPlaneKind(int i) const { return ValidPlane(i) ? planes[size_t(i)].kind : kPlaneOwned; }

// ---- copies ----

bool CSysScreen::Blit(int32_t mode, int srcPlane, int32_t sx, int32_t sy, int32_t w, int32_t h, int dstPlane,
                      int32_t dx, int32_t dy) {
    CSurface* src = PlaneSurface(srcPlane);
    CSurface* dst = PlaneSurface(dstPlane);
    if (!src || !dst || (mode != 0 && mode != 1)) return false;
    const plat::RECT rect = RectOf(sx, sy, w, h);
    const plat::POINT at{dx, dy};
    // Mode 0 uses CopyWithAlpha only when both surfaces are maskless; mode 1 uses CopyTransparent
    // and looks at the source alone. Everything else is the same plain Copy, and modes other than
    // 0 and 1 were refused above.
    if (mode == 0) {
        if (src->IsMaskless() && dst->IsMaskless())
            dst->CopyWithAlpha(at, src, &rect);
        else
            dst->Copy(nullptr, at, src, &rect);
    } else {
        if (src->IsMaskless())
            dst->CopyTransparent(nullptr, at, src, &rect);
        else
            dst->Copy(nullptr, at, src, &rect);
    }
    // The dirty area is in target coordinates: a 100 by 40 copy to 10, 20 adds 10, 20, 110, 60.
    if (IsScreenLinked(dstPlane)) AddDirtyRect(dx, dy, dx + w, dy + h);
    return true;
}

bool CSysScreen::BlitRect(int32_t mode, int srcPlane, plat::POINT srcPoint, plat::SIZE size, int dstPlane,
                          int32_t dx, int32_t dy) {
    return Blit(mode, srcPlane, srcPoint.x, srcPoint.y, size.cx, size.cy, dstPlane, dx, dy);
}

// Draws the cell at the position stored in it; BlitCellAt takes the same source but ignores that
// position in favour of its own arguments.
bool CSysScreen::BlitCell(int dstPlane, const ScreenCell& cell) {
    return Blit(cell.mode, cell.srcPlane, cell.sx, cell.sy, cell.width, cell.height, dstPlane, cell.dx,
                cell.dy);
}

bool CSysScreen::BlitCellAt(const ScreenCell& cell, int dstPlane, int32_t dx, int32_t dy) {
    return Blit(cell.mode, cell.srcPlane, cell.sx, cell.sy, cell.width, cell.height, dstPlane, dx, dy);
}

bool CSysScreen::GetCell(ScreenCell* out, int plane, int n) const {
    return GetCellWithMode(out, plane, n, 0);
}

bool CSysScreen::GetCellWithMode(ScreenCell* out, int plane, int n, int32_t mode) const {
    // Plane 0 is the snapshot, which never carries a picture's cells. Cell numbers
    // come from the screens' tables; one past the picture's table reads nothing.
    const CSurface* surface = plane >= 1 ? PlaneSurface(plane) : nullptr;
    // On failure the output cell is left unchanged, so callers must test the result before using
    // it.
    if (!out || !surface || n < 0 || n >= CSurface::kMaxCells) return false;
    const SpriteCell& c = surface->cells[size_t(n)];
    *out = ScreenCell{mode, c.dx, c.dy, c.sx, c.sy, c.width, c.height, plane};
    return true;
}

bool CSysScreen::BlitImageCell(int dstPlane, int32_t mode, int srcPlane, int n) {
    ScreenCell cell;
    return GetCellWithMode(&cell, srcPlane, n, mode) && BlitCell(dstPlane, cell);
}

bool CSysScreen::StretchBlitPlane(int srcPlane, int32_t sx, int32_t sy, int32_t w, int32_t h, int dstPlane,
                                  int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
    CSurface* src = PlaneSurface(srcPlane);
    CSurface* dst = PlaneSurface(dstPlane);
    if (!src || !dst || w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return false;
    // The source area is first copied to a surface of its own, so the stretch reads nothing
    // outside it and source and target may be the same plane. Unlike Blit, this adds nothing to
    // the dirty rectangle.
    CSurface temporary;
    if (!temporary.Create32(w, h, false)) return false;
    const plat::RECT rect = RectOf(sx, sy, w, h);
    temporary.Copy(nullptr, plat::POINT{0, 0}, src, &rect);
    dst->StretchFrom(&temporary, 0, 0, w, h, dx, dy, dx + dw, dy + dh);
    return true;
}

bool CSysScreen::DrawText(int plane, int32_t x, int32_t y, const char* text, bool supersampled,
                          int32_t height, uint32_t colour, int32_t bold) {
    CSurface* surface = PlaneSurface(plane);
    CVramManager* vram = host->GetVram();
    if (!surface || !vram) return false;
    plat::RECT drawn{};
    if (!vram->DrawStringToSurface(surface, x, y, text, supersampled, &drawn, height, colour, bold))
        return false;
    WidenDirtyRect(drawn);
    return true;
}

bool CSysScreen::DrawLogText(int32_t page, int plane, int32_t x, int32_t y, int32_t size,
                             plat::COLORREF colour, plat::COLORREF shadow, int32_t spacing,
                             int32_t extraHeight) {
    CSurface* surface = PlaneSurface(plane);
    CVramManager* vram = host->GetVram();
    if (!surface || !vram) return false;
    plat::RECT drawn{};
    vram->WndDrawLogToScreen(page, x, y, surface, &drawn, size, colour, shadow, spacing, extraHeight);
    // An empty rectangle means no text was drawn, so there is nothing to repaint; the call still
    // counts as a success.
    if (IsScreenLinked(plane) && !drawn.IsEmpty())
        AddDirtyRect(drawn.left, drawn.top, drawn.right, drawn.bottom);
    return true;
}

bool CSysScreen::FadeBlit(int plane, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                          uint32_t duration, bool releasePlane) {
    CSurface* surface = PlaneSurface(plane);
    if (!surface) return false;
    const int32_t speed = std::clamp(host->GetEffectSpeed(), 0, 100);
    // A higher effect speed shortens the fade: 1000 ms at speed 30 become 700, and at speed 100
    // nothing is left, which leads to the plain copy below. The 64-bit product keeps long
    // durations from overflowing.
    const uint32_t effective = uint32_t(uint64_t(duration) * uint32_t(100 - speed) / 100);
    if (effective != 0 && surface->GetBitsPerPixel() == 32) {
        // The crossfade runs on over the next passes and reads its picture to the
        // end, while a closing screen resets (and frees its planes) at once: it
        // fades from a surface of its own that the screen keeps until the fade is
        // over. A plane let go hands over its own picture; any other is copied.
        std::unique_ptr<CSurface> source;
        // The plane's pointer is cleared as soon as the surface is handed over, otherwise
        // releasing the plane would delete the picture the fade is reading.
        if (releasePlane && OwnsKind(planes[size_t(plane)].kind)) {
            source.reset(surface);
            planes[size_t(plane)].surface = nullptr;
        } else {
            auto copy = std::make_unique<CSurface>();
            const CSurfaceSize size = surface->GetSize();
            const plat::RECT whole{0, 0, size.cx, size.cy};
            // If no copy can be made, source stays empty and the picture is shown without a fade.
            if (copy->Create32(size.cx, size.cy, surface->IsMaskless())) {
                copy->Copy(nullptr, plat::POINT{0, 0}, surface, &whole);
                source = std::move(copy);
            }
        }
        if (source && host->Crossfade(source.get(), sx, sy, w, h, dx, dy, effective)) {
            // Moving the owner does not move the surface, so the pointer given to Crossfade stays
            // valid for as long as fadeSource holds it.
            fadeSource = std::move(source);
            if (releasePlane) ReleasePlane(plane);
            return true;
        }
        // The picture taken from its plane goes back for the plain copy below.
        if (source && !planes[size_t(plane)].surface) planes[size_t(plane)].surface = source.release();
    }
    // No time to fade (or no crossfade to run it): the picture appears at once.
    const bool shown = Blit(0, plane, sx, sy, w, h, 0, dx, dy);
    // The plane may go only after the copy, which still reads from it. It is released even when
    // the copy failed.
    if (releasePlane) ReleasePlane(plane);
    if (!shown) return false;
    FlushDirty();
    return true;
}

// ---- hit mask and navigation ----

bool CSysScreen::LoadHitMask(const char* name) {
    // The old mask goes first, so after any failure there is no mask at all rather than that of an
    // earlier picture.
    hitMask.reset();
    CGfxPackFile* pack = host->GetGfxPack();
    if (!pack || !name) return false;
    std::unique_ptr<CSurface> picture(pack->LoadRawImage(name));
    // The mask takes the picture's bytes unchanged as button numbers, so only a picture with one
    // byte per point will do.
    if (!picture || picture->GetBitsPerPixel() != 8) return false;
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[kHitMaskBytes]);
    if (!mask) return false;
    // What the picture does not cover is no button; zeros would make it button 0.
    std::fill_n(mask.get(), kHitMaskBytes, uint8_t(kNoButton));
    const CSurfaceSize size = picture->GetSize();
    const int32_t width = std::min(size.cx, kWidth), height = std::min(size.cy, kHeight);
    const uint8_t* bits = picture->GetBits();
    // Rows lie a stride apart in the picture but kWidth apart in the mask, so they are copied one
    // by one. A larger picture is cut; beside and below a smaller one the points stay kNoButton.
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(bits + int64_t(y) * picture->GetStride(), width, mask.get() + size_t(y) * kWidth);
    hitMask = std::move(mask);
    return true;
}

// Gives a mask without any buttons. An existing buffer is cleared and used again, so calling this
// twice costs no second allocation.
bool CSysScreen::CreateHitMask() {
    if (!hitMask) hitMask.reset(new (std::nothrow) uint8_t[kHitMaskBytes]);
    if (!hitMask) return false;
    std::fill_n(hitMask.get(), kHitMaskBytes, uint8_t(kNoButton));
    return true;
}

bool CSysScreen::SetNavEntry(int i, int up, int down, int left, int right, int altUp, int altDown,
                             int altLeft, int altRight) {
    if (i < 0 || i >= kNavCount) return false;
    // Each target is cut to one byte: a -1 passed in is stored as 255, and that is the value a
    // reader of the table must compare with.
    nav[size_t(i)] = NavEntry{uint8_t(up),      uint8_t(down),     uint8_t(left),
                              uint8_t(right),   uint8_t(altUp),    uint8_t(altDown),
                              uint8_t(altLeft), uint8_t(altRight), 1};
    return true;
}

// ---- button looks ----

void CSysScreen::SetButtonStateImages(ButtonImages* record, int32_t basePlane, int32_t facePlane, int32_t c0,
                                      int32_t c1, int32_t c2, int32_t c3) {
    // All four states share the two planes and differ only in their cell; a cell of -1 leaves that
    // state without a picture.
    const int32_t values[12] = {basePlane, facePlane, c0, basePlane, facePlane, c1,
                                basePlane, facePlane, c2, basePlane, facePlane, c3};
    SetButtonStateImagesEx(record, values);
}

void CSysScreen::SetButtonStateImagesEx(ButtonImages* record, const int32_t values[12]) {
    if (!record) return;
    for (size_t i = 0; i < record->images.size(); ++i) {
        // The values come in threes of base plane, face plane and cell: state 2 reads entries 6, 7
        // and 8. Twelve values therefore serve exactly four states.
        const int32_t cell = values[i * 3 + 2];
        record->images[i] =
            ButtonImages::StateImage{values[i * 3], values[i * 3 + 1], cell, cell != -1 ? 1 : 0};
    }
}

// Places the looks of one button side by side in a new row of the strip. With stripHeight at 100,
// faces of 80 by 30 and 80 by 34 land at x 0 and 80, both at y 100; stripHeight then becomes 134
// and stripWidth at least 160. A failure part way leaves stripHeight unchanged, so the next button
// starts on the same row.
bool CSysScreen::ComposeButton(int stripPlane, ButtonImages* record) {
    if (!record || !PlaneSurface(stripPlane)) return false;
    int32_t runningX = 0, tallest = 0;
    for (size_t i = 0; i < record->images.size(); ++i) {
        const ButtonImages::StateImage& image = record->images[i];
        if (!image.set || image.cell == -1) continue;
        ScreenCell face;
        if (!GetCell(&face, image.facePlane, image.cell)) return false;
        // The base picture where the button belongs, with the face drawn over it.
        if (!Blit(0, image.basePlane, face.dx, face.dy, face.width, face.height, stripPlane, runningX,
                  stripHeight))
            return false;
        CSurface* faceSurface = PlaneSurface(image.facePlane);
        const plat::RECT faceRect = RectOf(face.sx, face.sy, face.width, face.height);
        PlaneSurface(stripPlane)
            ->CopyTransparent(nullptr, plat::POINT{runningX, stripHeight}, faceSurface, &faceRect);
        // The new cell keeps the button's place on the screen but takes its picture from the
        // strip, so BlitCell can later draw the finished look with a single copy.
        record->cells[i] =
            ScreenCell{0, face.dx, face.dy, runningX, stripHeight, face.width, face.height, stripPlane};
        runningX += face.width;
        tallest = std::max(tallest, face.height);
    }
    stripHeight += tallest;
    stripWidth = std::max(stripWidth, runningX);
    return true;
}

// ---- movers ----

bool CSysScreen::MoveSprite(int plane, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t fromX,
                            int32_t fromY, int32_t toX, int32_t toY, uint32_t duration, uint32_t delay) {
    CSurface* snapshot = host->GetSnapshotSurface();
    if (!PlaneSurface(plane) || !snapshot || w <= 0 || h <= 0) return false;
    // Each moving sprite needs a slot of its own; when all are busy the move is refused with false
    // and nothing changes.
    auto freeMover =
        std::find_if(movers.begin(), movers.end(), [](const ScreenMover& m) { return !m.active; });
    if (freeMover == movers.end()) return false;
    ScreenMover& mover = *freeMover;
    mover = ScreenMover{};
    // The background covers every place the sprite passes: the whole travel plus
    // the sprite's own size.
    const int32_t left = std::min(fromX, toX), top = std::min(fromY, toY);
    // For a 32 by 32 sprite going from 100, 50 to 40, 50 this gives a width of 60 + 32 = 92 and a
    // height of 32, with the left edge at 40.
    const int32_t bgWidth = std::abs(toX - fromX) + w, bgHeight = std::abs(toY - fromY) + h;
    auto background = std::make_unique<CSurface>();
    if (!background->Create32(bgWidth, bgHeight, snapshot->IsMaskless())) return true;  // dropped
    const plat::RECT area = RectOf(left, top, bgWidth, bgHeight);
    // The background is the snapshot as it is at this call. UpdateMovers puts it back on every
    // pass, so anything else drawn in this area during the move is painted over.
    background->Copy(nullptr, plat::POINT{0, 0}, snapshot, &area);
    mover.srcPlane = plane;
    mover.srcRect = RectOf(sx, sy, w, h);
    mover.width = w;
    mover.height = h;
    mover.deltaX = toX - fromX;
    mover.deltaY = toY - fromY;
    mover.from = mover.current = plat::POINT{fromX, fromY};
    mover.to = plat::POINT{toX, toY};
    mover.duration = duration;
    mover.startTime = now + delay;
    mover.background = std::move(background);
    // Set last, so that a slot whose background could not be made still counts as free.
    mover.active = 1;
    moversActive = 1;
    return true;
}

void CSysScreen::UpdateMovers() {
    CSurface* snapshot = host->GetSnapshotSurface();
    if (!snapshot) {
        FreeMovers();
        return;
    }
    // Every background first, so that sprites passing each other are all drawn
    // over a clean picture.
    for (ScreenMover& mover : movers) {
        if (!mover.active) continue;
        const CSurfaceSize size = mover.background->GetSize();
        // Must be the same corner MoveSprite took the background from, or the restored piece would
        // land beside its place.
        const plat::POINT at{std::min(mover.from.x, mover.to.x), std::min(mover.from.y, mover.to.y)};
        const plat::RECT all = RectOf(0, 0, size.cx, size.cy);
        snapshot->Copy(nullptr, at, mover.background.get(), &all);
        AddDirtyRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
    }
    bool moving = false;
    for (ScreenMover& mover : movers) {
        if (!mover.active) continue;
        // Negative while the delay is still running; the sprite then waits, already visible, at
        // its starting point.
        const int32_t elapsed = plat::TimeDiff(now, mover.startTime);
        plat::POINT at = mover.to;
        if (elapsed < 0) {
            at = mover.from;
            moving = true;
        } else if (uint32_t(elapsed) < mover.duration) {
            // Distance covered so far: with deltaX -60 and a duration of 300, an elapsed 100 gives
            // 20, so x is 20 to the left of the start. Working with the absolute value rounds both
            // directions alike. The division cannot meet a zero duration, as elapsed is at least 0
            // and below it.
            const int64_t fx = int64_t(std::abs(mover.deltaX)) * elapsed / mover.duration;
            const int64_t fy = int64_t(std::abs(mover.deltaY)) * elapsed / mover.duration;
            at = plat::POINT{mover.from.x + int32_t(mover.deltaX < 0 ? -fx : fx),
                             mover.from.y + int32_t(mover.deltaY < 0 ? -fy : fy)};
            moving = true;
        }
        mover.current = at;
        snapshot->CopyTransparent(nullptr, at, PlaneSurface(mover.srcPlane), &mover.srcRect);
        AddDirtyRect(at.x, at.y, at.x + mover.width, at.y + mover.height);
    }
    // One flush after both loops, so the window is never updated between restoring the backgrounds
    // and drawing the sprites.
    FlushDirty();
    // The slots are freed together, once no sprite is moving. One that arrives early is restored
    // and redrawn at its target until then, since another mover's background may cover it.
    if (!moving) FreeMovers();
}

void CSysScreen::FinishMovers() {
    // Ending now rather than at time 0: a clock past 2^31 ms would make time 0 lie
    // in the future.
    for (ScreenMover& mover : movers) {
        // With a duration of 0 and a start of now, elapsed is 0 and not below the duration, so
        // UpdateMovers draws each sprite at its target and then frees the slots. Idle slots may be
        // changed too, because MoveSprite resets a slot before using it.
        mover.duration = 0;
        mover.startTime = now;
    }
    if (moversActive) UpdateMovers();
}

// Overwriting a slot also frees its background surface. The snapshot is not restored, so a sprite
// stays where it was last drawn.
void CSysScreen::FreeMovers() {
    for (ScreenMover& mover : movers) mover = ScreenMover{};
    moversActive = 0;
}
