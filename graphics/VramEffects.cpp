// Fills, blended copies, the slot side of the animations, and the screen effects'
// entry points. The effects' frame loops are not here yet: each entry point puts
// the picture the effect ends on in place at once and repaints.
#include <algorithm>
#include <memory>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"

namespace {

constexpr plat::RECT kScreen{0, 0, CVramManager::kScreenWidth, CVramManager::kScreenHeight};

bool Is32(const CSurface* s) { return s && s->GetBitsPerPixel() == 32; }

uint8_t* PixelAt(CSurface& s, int32_t x, int32_t y) {
    return s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
}

constexpr int64_t kLimit = int64_t(1) << 24;

plat::RECT Normalised(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    auto c = [](int64_t v) { return int32_t(std::clamp(v, -kLimit, kLimit)); };
    return plat::RECT{c(std::min(x0, x1)), c(std::min(y0, y1)), c(std::max(x0, x1)), c(std::max(y0, y1))};
}

}  // namespace

void CVramManager::FillRect(int32_t slot, uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y,
                            int32_t width, int32_t height, bool remask) {
    const int32_t index = SlotIndex(slot);
    if (index < 0 || !slots[index]) return;
    // A negative width or height counts from the other side of (x, y).
    const plat::RECT rect = Normalised(x, y, int64_t(x) + width, int64_t(y) + height);
    if (remask)
        slots[index]->FillRectRemask(rect, r, g, b);
    else
        slots[index]->FillRectRGB(rect, r, g, b);
    RepaintSlotArea(index, rect);
}

void CVramManager::BlendCopy(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                             int32_t dx, int32_t dy, int32_t alpha) {
    Blend(src, sx, sy, width, height, dst, dx, dy, alpha, false);
}

void CVramManager::BlendCopyTransparent(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                        int32_t dst, int32_t dx, int32_t dy, int32_t alpha) {
    Blend(src, sx, sy, width, height, dst, dx, dy, alpha, true);
}

void CVramManager::Blend(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                         int32_t dx, int32_t dy, int32_t alphaIn, bool transparent) {
    const bool plain = !transparent;
    const int32_t alpha = std::clamp(alphaIn, 0, 255);
    if (src < 0 || src >= kSlotCount || dst < 0 || dst >= kSlotCount) return;
    CSurface* source = slots[src];
    CSurface* target = slots[dst];
    if (!Is32(source) || !Is32(target)) return;
    plat::POINT at{dx, dy};
    plat::RECT rect = Normalised(sx, sy, int64_t(sx) + width, int64_t(sy) + height);
    if (!target->ClipRects(&at, source, &rect)) return;
    const int32_t w = rect.Width(), h = rect.Height();
    const bool masked = !plain && source->HasMask();
    const bool alphaPlane = !plain && !masked && source->HasAlphaPlane();
    if (plain || masked || alphaPlane) {
        uint8_t k[256];
        for (int v = 0; v < 256; ++v) k[v] = uint8_t(v * alpha / 255);
        const int32_t srcWidth = source->GetSize().cx;
        for (int32_t row = 0; row < h; ++row) {
            for (int32_t col = 0; col < w; ++col) {
                const int32_t px = rect.left + col, py = rect.top + row;
                const uint8_t* s = PixelAt(*source, px, py);
                uint8_t* d = PixelAt(*target, at.x + col, at.y + row);
                if (alphaPlane) {
                    const uint8_t a = source->GetAlpha()[int64_t(py) * srcWidth + px];
                    if (a == 0) continue;
                    const int kk = k[a];
                    for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * kk + d[c] * (255 - kk)) / 256);
                    d[3] = 0;
                    continue;
                }
                if (masked && source->IsMaskTransparent(px, py)) continue;
                // Each product is divided on its own, as the original arithmetic does.
                for (int c = 0; c < 3; ++c)
                    d[c] = uint8_t(std::min(255, s[c] * alpha / 256 + d[c] * (255 - alpha) / 256));
            }
        }
    }
    RepaintSlotArea(dst, plat::RECT{at.x, at.y, at.x + w, at.y + h});
}

bool CVramManager::OpenAnimation(int32_t slot, const char* name) {
    const int32_t index = (slot & 0xFF) % kSlotCount;
    // A second open while a file is open is refused by the player; here it must
    // not cost the slot its picture first.
    if (gadPlayer_.IsOpen()) {
        gadPlayer_.OpenGad(index, name);
        return false;
    }
    // Slot 0 only closes the file: the displayed picture stays.
    if (index == 0) {
        gadPlayer_.CloseGad();
        return false;
    }
    delete slots[index];
    slots[index] = gadPlayer_.OpenGad(index, name);
    return slots[index] != nullptr;
}

void CVramManager::DeleteAnimation(int32_t slot) {
    const int32_t index = (slot & 0xFF) % kSlotCount;
    gadPlayer_.ReleaseVramSlot(index);
    delete slots[index];
    slots[index] = nullptr;
}

// ---- effects: their final pictures ---------------------------------------------------

void CVramManager::CopyToDisplayed(const CSurface& source, const plat::RECT& srcRect, plat::POINT dest) {
    CSurface* shown = GetDisplaySurface();
    if (!shown) return;
    plat::RECT out{};
    plat::RECT rect = srcRect;
    shown->Copy(&out, dest, &source, &rect);
}

void CVramManager::ColourFade(int32_t, int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    CSurface* shown = GetDisplaySurface();
    if (!shown || !displayOn) return;
    const plat::RECT visible{originX, originY, originX + kScreenWidth, originY + kScreenHeight};
    if (slot < 0) {
        shown->FillRectRGB(visible, r, g, b);  // a fade-out ends on the colour
    } else if (const CSurface* picture = slots[slot % kSlotCount]) {
        CopyToDisplayed(*picture, kScreen, {originX, originY});  // a fade-in ends on the picture
    }
    RepaintAll();
}

void CVramManager::Transition(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                              int32_t dy, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t type) {
    const int32_t index = SlotIndex(src);
    CSurface* shown = GetDisplaySurface();
    if (index < 0 || !slots[index] || !shown || !displayOn) return;
    const plat::RECT rect = Normalised(sx, sy, int64_t(sx) + width, int64_t(sy) + height);
    if (type == 10 || type == 12) {
        // The mosaic-out types end on black over the destination rectangle.
        plat::POINT at{dx, dy};
        plat::RECT clipped = rect;
        if (shown->ClipRects(&at, slots[index], &clipped))
            shown->FillRectRGB(plat::RECT{at.x, at.y, at.x + clipped.Width(), at.y + clipped.Height()}, 0, 0,
                               0);
    } else if (type < 18 || type > 21) {  // 18..21 draw nothing
        CopyToDisplayed(*slots[index], rect, {dx, dy});
    }
    RepaintAll();
}

void CVramManager::RuleTransition(int32_t variant, int32_t slot, int32_t, uint8_t, int32_t, const char*) {
    if (variant < 0 || variant > 2) return;
    const int32_t index = SlotIndex(slot);
    if (index < 0 || !slots[index] || !GetDisplaySurface() || !displayOn) return;
    // The whole screen ends on the slot's picture.
    CopyToDisplayed(*slots[index], kScreen, {originX, originY});
    RepaintAll();
}

bool CVramManager::StartScrollView(uint8_t, int32_t slot, const plat::RECT& bounds, const plat::RECT& view,
                                   plat::POINT start, plat::POINT end, int32_t) {
    (void)start;
    const CSurface* source = slots[slot & 0x7F];
    if (!source || !GetDisplaySurface()) return false;
    const CSurfaceSize size = source->GetSize();
    const plat::RECT b{std::max(bounds.left, 0), std::max(bounds.top, 0), std::min(bounds.right, size.cx),
                       std::min(bounds.bottom, size.cy)};
    auto cx = [](int32_t v) { return std::clamp(v, 0, kScreenWidth); };
    auto cy = [](int32_t v) { return std::clamp(v, 0, kScreenHeight); };
    const plat::RECT v{cx(view.left), cy(view.top), cx(view.right), cy(view.bottom)};
    if (b.Width() <= v.Width() && b.Height() <= v.Height()) return false;
    // The view ends at the end position, which stays in the displayed picture.
    const int32_t ex = std::min(std::max(end.x, b.left), b.right - v.Width());
    const int32_t ey = std::min(std::max(end.y, b.top), b.bottom - v.Height());
    CopyToDisplayed(*source, plat::RECT{ex, ey, ex + v.Width(), ey + v.Height()},
                    {v.left + originX, v.top + originY});
    Repaint(v);
    return false;
}

bool CVramManager::StartQuake(int32_t, int32_t, int32_t, int32_t) {
    // A quake ends on the unshifted picture: there is nothing to leave behind.
    return false;
}
