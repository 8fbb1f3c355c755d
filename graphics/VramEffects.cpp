// Fills, blended copies, the slot side of the animations, and the screen effects:
// their entry points and the one running effect that TickEffects advances.
#include <algorithm>
#include <memory>

#include "graphics/ColourFade.h"
#include "graphics/RuleTransition.h"
#include "graphics/ScrollQuake.h"
#include "graphics/Surface.h"
#include "graphics/Transitions.h"
#include "graphics/VramManager.h"
#include "platform/Clock.h"

namespace {

// A null surface answers false, so a slot pointer can be tested straight from the table. Blend
// needs both surfaces to pass, because PixelAt steps four bytes per pixel.
bool Is32(const CSurface* s) { return s && s->GetBitsPerPixel() == 32; }

// Checks no bounds: x and y must already be clipped to the surface. The offsets are formed in 64
// bits, so a row times the stride cannot wrap.
uint8_t* PixelAt(CSurface& s, int32_t x, int32_t y) {
    return s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
}

// Two coordinates held within this limit differ by at most 2^25, so a width taken from them still
// fits in 32 bits.
constexpr int64_t kLimit = int64_t(1) << 24;

// Sorts the corners so that left <= right and top <= bottom, then clamps each side. For example x
// = 100 with width -30 arrives as 100 and 70 and gives left 70, right 100.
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
    // The rectangle is in slot coordinates; RepaintSlotArea moves it by the origin, clips it to
    // the window and does nothing when the slot is not the displayed one.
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

// Mixes in one of three ways. Plain mixes every pixel and ignores mask and alpha plane; a masked
// source skips its transparent pixels; a source with an alpha plane weights each pixel by it. A
// transparent blend from a source with neither leaves the target's pixels as they are.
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
    // Trims the target point and the source rectangle together. The loops below check no bounds of
    // their own and rely on this.
    if (!target->ClipRects(&at, source, &rect)) return;
    const int32_t w = rect.Width(), h = rect.Height();
    // The mask wins: the alpha plane is consulted only when the source has no mask.
    const bool masked = !plain && source->HasMask();
    const bool alphaPlane = !plain && !masked && source->HasAlphaPlane();
    if (plain || masked || alphaPlane) {
        uint8_t k[256];
        // Scales a pixel's own alpha by the overall one, once per possible value instead of once
        // per pixel. With alpha 128, k[255] is 128 and k[128] is 64.
        for (int v = 0; v < 256; ++v) k[v] = uint8_t(v * alpha / 255);
        const int32_t srcWidth = source->GetSize().cx;
        for (int32_t row = 0; row < h; ++row) {
            for (int32_t col = 0; col < w; ++col) {
                const int32_t px = rect.left + col, py = rect.top + row;
                const uint8_t* s = PixelAt(*source, px, py);
                uint8_t* d = PixelAt(*target, at.x + col, at.y + row);
                if (alphaPlane) {
                    // The alpha plane is packed, one byte per pixel with rows of exactly the
                    // surface width, so it is indexed by width and not by the colour stride.
                    const uint8_t a = source->GetAlpha()[int64_t(py) * srcWidth + px];
                    if (a == 0) continue;
                    const int kk = k[a];
                    // The weights add up to 255 while the divisor is 256, so full white at weight
                    // 255 over black gives 254.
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
    // Wraps instead of refusing: the low byte of the slot number modulo the slot count is a valid
    // index for whatever number comes in.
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
    // The slot owns its surface, so the old picture is freed before its pointer is overwritten. If
    // the open fails the slot ends up empty and the answer is false.
    delete slots[index];
    slots[index] = gadPlayer_.OpenGad(index, name);
    return slots[index] != nullptr;
}

void CVramManager::DeleteAnimation(int32_t slot) {
    const int32_t index = (slot & 0xFF) % kSlotCount;
    // The player lets go of the slot before the surface is deleted, so it holds no claim on a
    // picture that is gone.
    gadPlayer_.ReleaseVramSlot(index);
    delete slots[index];
    slots[index] = nullptr;
}

void CVramManager::DeleteAllAnimations() {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        // This has to be asked before the release below, which ends the player's claim. Slots the
        // player does not use keep their pictures.
        if (gadPlayer_.UsesVramSlot(slot)) {
            delete slots[slot];
            slots[slot] = nullptr;
        }
        gadPlayer_.ReleaseVramSlot(slot);
    }
}

// ---- the running effect ----------------------------------------------------------

int32_t CVramManager::ScaleEffectDuration(int32_t duration, int32_t speed) {
    // Speed is a percentage taken off the duration: 1000 at speed 75 gives 250, speed 0 leaves it
    // whole and speed 100 gives 0. The product is formed in 64 bits so a long duration cannot
    // overflow.
    const int64_t s = std::clamp(speed, 0, 100);
    return int32_t((100 - s) * int64_t(duration) / 100);
}

// Takes ownership. Null means the effect was over at once and leaves nothing to run. Without
// frame-by-frame effects the final picture is drawn here and the effect is destroyed on return, so
// effect_ stays as it was.
void CVramManager::StartEffect(std::unique_ptr<CScreenEffect> effect) {
    if (!effect) return;
    if (!effectsFrameByFrame_) {
        effect->Finish();
        return;
    }
    effect_ = std::move(effect);
}

void CVramManager::EndEffect() {
    if (!effect_) return;
    // The kind must be read before the reset destroys the effect.
    finishedEffect_ = effect_->Kind();
    effect_.reset();
}

void CVramManager::TickEffects(uint32_t now) {
    if (effect_ && effect_->Tick(now)) EndEffect();
}

// True means the skip was accepted, not that the effect is over: when Skip answers false the
// effect stays and TickEffects carries on with it.
bool CVramManager::SkipEffect() {
    if (!effect_ || !effect_->Skippable()) return false;
    if (effect_->Skip(plat::NowMs())) EndEffect();
    return true;
}

void CVramManager::FinishEffect() {
    if (!effect_) return;
    effect_->Finish();
    EndEffect();
}

// Each of the accepted codes drops the running effect, whatever its kind; 2 also ends the scroll,
// 3 the quake and 255 both. Unlike FinishEffect this draws no final picture and records no
// finished kind.
void CVramManager::StopEffect(int32_t which) {
    if (which != 1 && which != 2 && which != 3 && which != 255) return;
    if (effect_) {
        // Dropped as it stands: the overlay and the effect flags go with it.
        effect_.reset();
        delete overlaySurface;
        overlaySurface = nullptr;
        effectInProgress = 0;
    }
    runningEffect = 0;
    if (which == 2 || which == 255) scrollActive = false;
    if (which == 3 || which == 255) quakeActive = false;
}

// Takes ownership and frees the previous overlay. Passing the current surface again only moves its
// rectangle.
void CVramManager::SetOverlay(CSurface* surface, const plat::RECT& rect) {
    if (overlaySurface != surface) delete overlaySurface;
    overlaySurface = surface;
    overlayRect = rect;
}

// Frees the surface even when it is no longer the current overlay, and clears the pointer only
// when it is, so a newer overlay survives.
void CVramManager::DropOverlay(CSurface* surface) {
    if (overlaySurface == surface) overlaySurface = nullptr;
    delete surface;
}

void CVramManager::PaintOverlay(plat::DC* dc, const plat::RECT& update) {
    if (!dc || !overlaySurface) return;
    // The overlay is a picture of its window rectangle.
    const plat::RECT part = plat::IntersectRects(overlayRect, update);
    if (part.IsEmpty()) return;
    // Window coordinates become overlay coordinates: an overlay at left 100 with an update
    // starting at 150 is read from column 50.
    const plat::RECT src{part.left - overlayRect.left, part.top - overlayRect.top,
                         part.right - overlayRect.left, part.bottom - overlayRect.top};
    overlaySurface->BltToDC(dc, &src, {part.left, part.top});
}

// ---- effect entry points ---------------------------------------------------------

void CVramManager::ColourFade(int32_t duration, int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    // The running effect is completed first, so the new one starts from its final picture. The
    // other entry points do the same.
    FinishEffect();
    StartEffect(effects::StartColourFade(*this, duration, slot, r, g, b, plat::NowMs()));
}

void CVramManager::Transition(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                              int32_t dy, int32_t duration, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                              int32_t type) {
    FinishEffect();
    // Only this entry point scales by the effect speed; the others pass their duration on as
    // given.
    const int32_t scaled = ScaleEffectDuration(duration, effectSpeed_);
    const int32_t index = SlotIndex(src);
    if (index < 0 || !slots[index] || !GetDisplaySurface() || !displayOn) {
        RepaintAll();
        return;
    }
    const plat::RECT rect = Normalised(sx, sy, int64_t(sx) + width, int64_t(sy) + height);
    StartEffect(
        effects::StartTransition(*this, index, rect, {dx, dy}, scaled, p1, p2, p3, p4, type, plat::NowMs()));
}

void CVramManager::RuleTransition(int32_t variant, int32_t slot, int32_t duration, uint8_t invert,
                                  int32_t edge, const char* maskName) {
    FinishEffect();
    // Tested after FinishEffect, so a refused variant still completes the effect that was running.
    if (variant < 0 || variant > 2) return;
    const int32_t index = SlotIndex(slot);
    if (index < 0 || !slots[index] || !GetDisplaySurface() || !displayOn) return;
    StartEffect(effects::StartRuleTransition(*this, variant, index, duration, invert != 0, edge, maskName,
                                             plat::NowMs()));
}

void CVramManager::CrossfadeRect(const CSurface* src, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                 int32_t dx, int32_t dy, int32_t duration) {
    FinishEffect();
    if (!src) return;
    const plat::RECT rect = Normalised(sx, sy, int64_t(sx) + width, int64_t(sy) + height);
    StartEffect(effects::StartCrossfadeRect(*this, *src, rect, {dx, dy}, duration, plat::NowMs()));
}

void CVramManager::CrossfadeFullScreen(CSurface* const* pictures, const int32_t* durations, int32_t count) {
    FinishEffect();
    StartEffect(effects::StartCrossfadeChain(*this, pictures, durations, count, plat::NowMs()));
}

bool CVramManager::StartScrollView(uint8_t mode, int32_t slot, const plat::RECT& bounds,
                                   const plat::RECT& view, plat::POINT start, plat::POINT end,
                                   int32_t duration) {
    FinishEffect();
    auto scroll = std::make_unique<effects::CScrollView>(*this);
    // False covers two cases, a refused start and a scroll completed at once. True means an effect
    // is now running and needs TickEffects.
    if (!scroll->Start(mode, slot, bounds, view, start, end, duration, plat::NowMs())) return false;
    if (!effectsFrameByFrame_) {
        // At once: the view ends at its end position, in the displayed picture.
        scroll->JumpToEnd();
        return false;
    }
    StartEffect(std::move(scroll));
    return true;
}

bool CVramManager::StartQuake(int32_t count, int32_t dx, int32_t dy, int32_t duration) {
    FinishEffect();
    auto quake = std::make_unique<effects::CQuake>(*this);
    if (!quake->Start(count, dx, dy, duration)) return false;
    if (!effectsFrameByFrame_) {
        // A quake ends on the unshifted picture: there is nothing to leave behind.
        quake->Finish();
        return false;
    }
    StartEffect(std::move(quake));
    return true;
}

void CVramManager::OnScrollLButtonDown(plat::POINT point) {
    // The kind test is what makes the downcast valid, as in the two handlers below.
    if (CurrentEffect() == EffectKind::kScrollView)
        static_cast<effects::CScrollView*>(effect_.get())->OnLButtonDown(point);
}

void CVramManager::OnScrollRButtonDown() {
    if (CurrentEffect() != EffectKind::kScrollView) return;
    auto* scroll = static_cast<effects::CScrollView*>(effect_.get());
    scroll->OnRButtonDown(plat::NowMs());
    // The right button can end the scroll, and it is then closed here instead of at the next tick.
    if (scroll->Over()) EndEffect();
}

void CVramManager::OnScrollMouseMove(uint32_t keyFlags, plat::POINT point) {
    if (CurrentEffect() == EffectKind::kScrollView)
        static_cast<effects::CScrollView*>(effect_.get())->OnMouseMove(keyFlags, point);
}
