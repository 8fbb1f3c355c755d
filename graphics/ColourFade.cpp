// The colour fade's frames. The level comes from the time since the start:
// min(255, elapsed x 255 / duration); a frame is drawn only when it changes.
#include "graphics/ColourFade.h"

#include <algorithm>
#include <new>
#include <vector>

#include "graphics/PixelMath.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"

namespace effects {
namespace {

constexpr int32_t kW = CVramManager::kScreenWidth;
constexpr int32_t kH = CVramManager::kScreenHeight;
constexpr plat::RECT kScreen{0, 0, kW, kH};
constexpr int32_t kGroups = kW / pixel_math::kGroupPixels;  // a row's groups of pixels
static_assert(kW % pixel_math::kGroupPixels == 0, "rows of whole groups");

// The fade's final picture without frames.
void DrawFinal(CVramManager& vram, CSurface* shown, const CSurface* picture, uint8_t r, uint8_t g, uint8_t b,
               bool fadeIn) {
    if (shown) {
        const plat::RECT visible{vram.originX, vram.originY, vram.originX + kW, vram.originY + kH};
        if (fadeIn) {
            if (picture) {
                // The screen-sized part of the picture, black where it has no pixels.
                CSurface full;
                if (full.Create32(kW, kH, false)) {
                    full.Fill(0, 0, 0);
                    plat::RECT out{};
                    plat::RECT rect = kScreen;
                    full.Copy(&out, {0, 0}, picture, &rect);
                    shown->Copy(&out, {vram.originX, vram.originY}, &full, &rect);
                }
            }
        } else {
            shown->FillRectRGB(visible, r, g, b);
        }
    }
    vram.PresentWindowRect(kScreen);
}

class CColourFade final : public CScreenEffect {
public:
    CColourFade(CVramManager& vram, int32_t duration, int32_t slot, uint8_t r, uint8_t g, uint8_t b,
                uint32_t start)
        : vram_(vram), duration_(duration), slot_(slot), fadeIn_(slot >= 0), start_(start) {
        colour_[0] = b, colour_[1] = g, colour_[2] = r;
        rgb_[0] = r, rgb_[1] = g, rgb_[2] = b;
    }

    EffectKind Kind() const override { return EffectKind::kColourFade; }

    // The picture to fade from or to; false when there is no memory for it.
    bool Prepare() {
        work_ = new (std::nothrow) CSurface();
        if (!work_ || !work_->Create32(kW, kH, false)) return false;
        work_->Fill(0, 0, 0);
        plat::RECT out{};
        if (fadeIn_) {
            plat::RECT rect = kScreen;
            work_->Copy(&out, {0, 0}, vram_.slots[slot_], &rect);
        } else {
            plat::RECT visible{vram_.originX, vram_.originY, vram_.originX + kW, vram_.originY + kH};
            work_->Copy(&out, {0, 0}, vram_.GetDisplaySurface(), &visible);
        }
        // Kept in planes, without the fourth bytes (0 in every frame).
        picture_.resize(size_t(kGroups) * kH * pixel_math::kGroupBytes);
        for (int32_t y = 0; y < kH; ++y)
            pixel_math::PackPlanes(picture_.data() + int64_t(y) * kGroups * pixel_math::kGroupBytes,
                                   work_->GetBits() + int64_t(y) * work_->GetStride(), kGroups);
        Draw(0);
        vram_.SetOverlay(work_, kScreen);
        return true;
    }
    void Abandon() {
        vram_.DropOverlay(work_);
        work_ = nullptr;
    }

    bool Tick(uint32_t now) override {
        if (closed_) return true;
        const uint32_t e = effect_time::Elapsed(now, start_);
        const int32_t level = int32_t(std::min<int64_t>(255, int64_t(e) * 255 / std::max(duration_, 1)));
        if (level >= 255) {
            Finish();
            return true;
        }
        if (level != shown_) {
            Draw(level);
            vram_.PresentWindowRect(kScreen);
        }
        return false;
    }

    void Finish() override {
        if (closed_) return;
        closed_ = true;
        vram_.DropOverlay(work_);
        work_ = nullptr;
        // The slots may have changed meanwhile: the final picture is taken now.
        CSurface* picture = fadeIn_ ? vram_.slots[slot_] : nullptr;
        if (fadeIn_ && !picture) {
            vram_.PresentWindowRect(kScreen);
            return;
        }
        DrawFinal(vram_, vram_.GetDisplaySurface(), picture, rgb_[0], rgb_[1], rgb_[2], fadeIn_);
    }

private:
    void Draw(int32_t level) {
        shown_ = level;
        const int32_t a = fadeIn_ ? level : 255 - level;
        if (work_->GetStride() == kW * 4) {
            ColourFadeFrame(work_->GetBits(), picture_.data(), int64_t(kGroups) * kH, colour_, a);
        } else {
            for (int32_t y = 0; y < kH; ++y)
                ColourFadeFrame(work_->GetBits() + int64_t(y) * work_->GetStride(),
                                picture_.data() + int64_t(y) * kGroups * pixel_math::kGroupBytes, kGroups,
                                colour_, a);
        }
    }

    CVramManager& vram_;
    int32_t duration_;
    int32_t slot_;
    bool fadeIn_;
    uint32_t start_;
    uint8_t colour_[3]{};  // blue, green, red
    uint8_t rgb_[3]{};
    CSurface* work_ = nullptr;      // the manager's overlay while the fade runs
    std::vector<uint8_t> picture_;  // the picture in planes, row after row
    int32_t shown_ = -1;
    bool closed_ = false;
};

}  // namespace

void ColourFadeFrame(uint8_t* out, const uint8_t* planes, int64_t groups, const uint8_t colourBgr[3],
                     int32_t a) {
    const uint16_t wa = uint16_t(std::clamp(a, 0, 255)), wc = uint16_t(255 - wa);
    // The colour's share of each plane's bytes.
    const uint16_t base[3] = {uint16_t(colourBgr[0] * wc), uint16_t(colourBgr[1] * wc),
                              uint16_t(colourBgr[2] * wc)};
    pixel_math::ColourPlanes(out, planes, groups, base, wa);
}

std::unique_ptr<CScreenEffect> StartColourFade(CVramManager& vram, int32_t duration, int32_t slot, uint8_t r,
                                               uint8_t g, uint8_t b, uint32_t now) {
    const bool fadeIn = slot >= 0;
    const int32_t index = fadeIn ? slot % CVramManager::kSlotCount : -1;
    CSurface* shown = vram.GetDisplaySurface();
    const CSurface* picture = fadeIn ? vram.slots[index] : nullptr;
    // Nothing to fade from or to: a fade-in from an empty slot draws nothing; a
    // fade-out without a picture shown fills what it can.
    if (fadeIn && !picture) {
        vram.PresentWindowRect(kScreen);
        return nullptr;
    }
    if (!shown || !vram.displayOn || duration <= 0) {
        DrawFinal(vram, shown, picture, r, g, b, fadeIn);
        return nullptr;
    }
    auto fade = std::make_unique<CColourFade>(vram, duration, index, r, g, b, now);
    if (!fade->Prepare()) {
        // Without memory for the frames nothing is drawn.
        fade->Abandon();
        return nullptr;
    }
    return fade;
}

}  // namespace effects
