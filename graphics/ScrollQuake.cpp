// Scroll view and quake steps. Both keep the picture they show in the manager's
// scroll and quake fields, which the compose step reads; a step repaints.
#include "graphics/ScrollQuake.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"

namespace effects {
namespace {

constexpr int32_t kW = CVramManager::kScreenWidth;
constexpr int32_t kH = CVramManager::kScreenHeight;
constexpr plat::RECT kScreen{0, 0, kW, kH};
// The most milliseconds one tick may add to a scroll view's time. After a stall of 1000 ms the
// view moves on by 200 ms of its way instead of leaping.
constexpr uint32_t kStepCap = 200;
constexpr uint32_t kMkLButton = 0x0001;

bool Inside(const plat::RECT& r, plat::POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

plat::RECT Moved(const plat::RECT& r, int64_t dx, int64_t dy) {
    return plat::RECT{int32_t(r.left + dx), int32_t(r.top + dy), int32_t(r.right + dx),
                      int32_t(r.bottom + dy)};
}

}  // namespace

plat::POINT CScrollView::Clamp(plat::POINT p) const {
    const plat::RECT& v = vram_.scrollView;
    // The lower limit first, then the upper.
    const int32_t x = std::min(std::max(p.x, bounds_.left), bounds_.right - v.Width());
    const int32_t y = std::min(std::max(p.y, bounds_.top), bounds_.bottom - v.Height());
    return plat::POINT{x, y};
}

bool CScrollView::Start(uint8_t mode, int32_t slot, const plat::RECT& bounds, const plat::RECT& view,
                        plat::POINT start, plat::POINT end, int32_t duration, uint32_t now) {
    const int32_t index = slot & 0x7F;
    const CSurface* source = vram_.slots[index];
    // An empty scroll slot has nothing to show.
    if (!source || !vram_.GetDisplaySurface()) return false;
    const CSurfaceSize size = source->GetSize();
    bounds_ = plat::RECT{std::max(bounds.left, 0), std::max(bounds.top, 0), std::min(bounds.right, size.cx),
                         std::min(bounds.bottom, size.cy)};
    auto cx = [](int32_t v) { return std::clamp(v, 0, kW); };
    auto cy = [](int32_t v) { return std::clamp(v, 0, kH); };
    const plat::RECT v{cx(view.left), cy(view.top), cx(view.right), cy(view.bottom)};
    // Room to move in one direction is enough; the start is refused only when neither side exceeds
    // the view.
    if (bounds_.Width() <= v.Width() && bounds_.Height() <= v.Height()) return false;
    mode_ = mode > 5 ? 0 : mode;
    vram_.scrollRightUsed = false;
    // A time of 0 counts as 1 ms; so does a negative one, which never arrived.
    duration_ = std::max(duration, 1);
    vram_.scrollSlot = index;
    vram_.scrollView = v;
    start_ = Clamp(start);
    end_ = Clamp(end);
    vram_.scrollSrcRect = plat::RECT{start_.x, start_.y, start_.x + v.Width(), start_.y + v.Height()};
    totalX_ = int64_t(end_.x) - start_.x;
    totalY_ = int64_t(end_.y) - start_.y;
    // Modes 0 to 2 run on the clock from the first tick. Modes 3 to 5 wait for input, and Tick
    // leaves them alone until a right press sets timed_ for mode 3.
    timed_ = mode_ <= 2;
    if (timed_) vram_.runningEffect = 2;
    ViewBy(0, 0, true);
    vram_.scrollActive = true;
    vram_.PresentWindowRect(v);
    elapsed_ = 0;
    lastTime_ = now;
    return true;
}

// Moves the visible part of the source. With commit that part is copied into the displayed
// picture, shifted by the manager's origin; without it the displayed picture is left alone and
// only the window is repainted.
void CScrollView::ViewBy(int32_t dx, int32_t dy, bool commit) {
    vram_.scrollSrcRect = Moved(vram_.scrollSrcRect, dx, dy);
    if (commit) {
        CSurface* shown = vram_.GetDisplaySurface();
        const CSurface* source = vram_.slots[vram_.scrollSlot];
        if (!shown || !source) return;
        plat::RECT out{};
        plat::RECT rect = vram_.scrollSrcRect;
        shown->Copy(&out, {vram_.scrollView.left + vram_.originX, vram_.scrollView.top + vram_.originY},
                    source, &rect);
    } else {
        vram_.PresentWindowRect(kScreen);
    }
}

bool CScrollView::Tick(uint32_t now) {
    if (over_) return true;
    if (!timed_) return false;
    const uint32_t step = std::min(effect_time::Elapsed(now, lastTime_), kStepCap);
    lastTime_ = now;
    elapsed_ = int32_t(std::min<int64_t>(int64_t(elapsed_) + step, std::max(duration_, 0)));
    const int64_t d = std::max(duration_, 1);
    // The offset is worked out anew from the start each time, so rounding never adds up: a way of
    // 300 over 1000 ms stands at 60 after 200 ms. ViewBy then gets only the difference from the
    // offset applied before.
    int64_t offX = totalX_ * elapsed_ / d, offY = totalY_ * elapsed_ / d;
    offX = std::clamp<int64_t>(start_.x + offX, bounds_.left, bounds_.right) - start_.x;
    offY = std::clamp<int64_t>(start_.y + offY, bounds_.top, bounds_.bottom) - start_.y;
    if (offX != appliedX_ || offY != appliedY_) {
        ViewBy(int32_t(offX - appliedX_), int32_t(offY - appliedY_), false);
        appliedX_ = offX, appliedY_ = offY;
    }
    if (start_.x + offX == end_.x && start_.y + offY == end_.y) {
        Finish();
        return true;
    }
    return false;
}

// The part in view is copied into the displayed picture before scrollActive goes off, so the
// repaint that follows shows the same picture. The guard keeps a second call from clearing
// runningEffect again.
void CScrollView::Finish() {
    if (over_) return;
    over_ = true;
    ViewBy(0, 0, true);
    vram_.scrollActive = false;
    vram_.PresentWindowRect(vram_.scrollView);
    vram_.runningEffect = 0;
}

void CScrollView::JumpToEnd() {
    const plat::RECT& r = vram_.scrollSrcRect;
    vram_.scrollSrcRect = Moved(r, int64_t(end_.x) - r.left, int64_t(end_.y) - r.top);
    Finish();
}

void CScrollView::OnLButtonDown(plat::POINT point) { dragging_ = Inside(vram_.scrollView, point); }

void CScrollView::OnMouseMove(uint32_t keyFlags, plat::POINT point) {
    if ((mode_ == 3 || mode_ == 4) && !rightUsed_ && !over_) {
        if (keyFlags == kMkLButton) {
            if (Inside(vram_.scrollView, point) && dragging_) {
                const plat::RECT& r = vram_.scrollSrcRect;
                // Last position less the new one: a pointer moving right takes the visible part to
                // the left, so the picture follows the pointer.
                int64_t dx = int64_t(lastMouse_.x) - point.x, dy = int64_t(lastMouse_.y) - point.y;
                dx =
                    std::clamp<int64_t>(dx, int64_t(bounds_.left) - r.left, int64_t(bounds_.right) - r.right);
                dy =
                    std::clamp<int64_t>(dy, int64_t(bounds_.top) - r.top, int64_t(bounds_.bottom) - r.bottom);
                ViewBy(int32_t(dx), int32_t(dy), false);
            } else {
                dragging_ = false;
            }
        }
    }
    lastMouse_ = point;
}

// Only the first right press counts. Modes 1 and 3 go on to the end position by the clock, modes
// 2, 4 and 5 stop where the view stands, and mode 0 merely records the press.
void CScrollView::OnRButtonDown(uint32_t now) {
    if (rightUsed_ || over_) return;
    rightUsed_ = true;
    vram_.scrollRightUsed = true;
    if (mode_ == 1 || mode_ == 3) {
        // start_ becomes the present corner below, and applied offsets are counted from start_, so
        // they begin again at 0.
        appliedX_ = appliedY_ = 0;
        timed_ = true;
        vram_.runningEffect = 2;
        const plat::POINT from{vram_.scrollSrcRect.left, vram_.scrollSrcRect.top};
        int64_t newDuration;
        if (mode_ == 1) {
            // The time left, cut to a third: 1500 ms of 3000 gone leaves 500 ms for the rest.
            newDuration = (int64_t(duration_) - elapsed_) / 3;
        } else {
            int64_t d0 = std::llabs(totalX_) + std::llabs(totalY_);
            int64_t d1 = std::llabs(int64_t(end_.x) - from.x) + std::llabs(int64_t(end_.y) - from.y);
            if (d0 == 0) d0 = 1;
            if (d1 == 0) d1 = 1;
            // Keeps the pace of the whole way, in whole milliseconds per pixel: 1000 ms for 300
            // pixels gives 3, so 150 remaining pixels take 450 ms.
            newDuration = (duration_ / d0) * d1;
        }
        duration_ = int32_t(std::clamp<int64_t>(newDuration, 1, INT32_MAX));
        start_ = from;
        totalX_ = int64_t(end_.x) - start_.x;
        totalY_ = int64_t(end_.y) - start_.y;
        elapsed_ = 0;
        lastTime_ = now;
    } else if (mode_ == 2 || mode_ == 4 || mode_ == 5) {
        // Mode 5 has no other end than this and a skip.
        Finish();
    }
}

bool CQuake::Start(int32_t count, int32_t dx, int32_t dy, int32_t duration) {
    if (count < 1 || duration < 1 || (dx < 1 && dy < 1)) return false;
    count_ = count;
    duration_ = duration;
    vram_.quakeDx = std::clamp(dx, 0, kW);
    vram_.quakeDy = std::clamp(dy, 0, kH);
    vram_.quakeActive = true;
    vram_.quakePhase = 0;
    vram_.runningEffect = 3;
    shakes_ = 0;
    started_ = false;
    return true;
}

// Each shake takes two steps, phase 2 and then phase 1: with 600 ms and 3 shakes a step is due
// every 100 ms, and the sixth one ends the quake. The first tick steps at once.
bool CQuake::Tick(uint32_t now) {
    if (over_) return true;
    if (started_ && plat::TimeDiff(now, nextTime_) <= 0) return false;
    started_ = true;
    nextTime_ = now + uint32_t(uint64_t(uint32_t(duration_)) / (2 * uint64_t(uint32_t(count_))));
    const int32_t dx = vram_.quakeDx, dy = vram_.quakeDy;
    if (vram_.quakePhase == 2) {
        vram_.quakePhase = 1;
        vram_.quakeStripX = 0;
        vram_.quakeStripY = 0;
        ++shakes_;
    } else {
        vram_.quakePhase = 2;
        vram_.quakeStripX = kW - dx;
        vram_.quakeStripY = kH - dy;
    }
    if (shakes_ == uint32_t(count_)) {
        Finish();
        return true;
    }
    vram_.PresentWindowRect(kScreen);
    return false;
}

// Phase and flag are reset before the repaint, so the window is drawn unshaken.
void CQuake::Finish() {
    if (over_) return;
    over_ = true;
    vram_.quakeActive = false;
    vram_.quakePhase = 0;
    vram_.runningEffect = 0;
    vram_.PresentWindowRect(kScreen);
}

}  // namespace effects
