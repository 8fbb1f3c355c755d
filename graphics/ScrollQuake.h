// The scroll view (a moving part of a large picture inside a window rectangle,
// timed or dragged) and the quake (the whole window shaken), as effects that the
// game loop's effect tick advances while their instruction stays in progress.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ScreenEffect.h"
#include "platform/Types.h"

class CVramManager;

namespace effects {

class CScrollView final : public CScreenEffect {
public:
    explicit CScrollView(CVramManager& vram) : vram_(vram) {}
    // False when the source fits in the view (nothing changed then).
    bool Start(uint8_t mode, int32_t slot, const plat::RECT& bounds, const plat::RECT& view,
               plat::POINT start, plat::POINT end, int32_t duration, uint32_t now);

    EffectKind Kind() const override { return EffectKind::kScrollView; }
    bool Tick(uint32_t now) override;
    // Ends where the view stands, leaving that part in the displayed picture.
    void Finish() override;
    // Ends at the end position at once.
    void JumpToEnd();
    // Timed movements and mode 5 may be skipped; a click while dragging may not.
    bool Skippable() const override { return timed_ || mode_ == 5; }

    void OnLButtonDown(plat::POINT point);
    void OnRButtonDown(uint32_t now);
    void OnMouseMove(uint32_t keyFlags, plat::POINT point);
    bool Over() const { return over_; }

private:
    void ViewBy(int32_t dx, int32_t dy, bool commit);
    plat::POINT Clamp(plat::POINT p) const;

    CVramManager& vram_;
    uint8_t mode_ = 0;
    bool timed_ = false;
    bool rightUsed_ = false;
    bool dragging_ = false;
    bool over_ = false;
    plat::RECT bounds_{};
    plat::POINT start_{}, end_{};
    int64_t totalX_ = 0, totalY_ = 0;
    int64_t appliedX_ = 0, appliedY_ = 0;
    int32_t duration_ = 1;
    int32_t elapsed_ = 0;
    uint32_t lastTime_ = 0;
    plat::POINT lastMouse_{};
};

class CQuake final : public CScreenEffect {
public:
    explicit CQuake(CVramManager& vram) : vram_(vram) {}
    // False (nothing changed) unless count >= 1, duration >= 1 and dx or dy >= 1.
    bool Start(int32_t count, int32_t dx, int32_t dy, int32_t duration);

    EffectKind Kind() const override { return EffectKind::kQuake; }
    bool Tick(uint32_t now) override;
    void Finish() override;
    bool Skippable() const override { return false; }

private:
    CVramManager& vram_;
    int32_t count_ = 0;
    int32_t duration_ = 0;
    uint32_t shakes_ = 0;
    uint32_t nextTime_ = 0;
    bool started_ = false;
    bool over_ = false;
};

}  // namespace effects
