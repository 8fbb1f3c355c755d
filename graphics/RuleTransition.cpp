// The rule transitions' frames. The effect's time E grows by the time between
// frames, but by at most 200 ms a frame, so a slow frame does not jump ahead.
#include "graphics/RuleTransition.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/PixelMath.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/PackFile.h"

namespace effects {
namespace {

constexpr int32_t kW = CVramManager::kScreenWidth;
constexpr int32_t kH = CVramManager::kScreenHeight;
constexpr plat::RECT kScreen{0, 0, kW, kH};
constexpr int64_t kHeaderBytes = 1078;
constexpr uint32_t kFrameCap = 200;

uint32_t ReadI32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<uint8_t> Pixels(const CSurface& s) {
    std::vector<uint8_t> out(size_t(kW) * kH * 4, 0);
    const CSurfaceSize size = s.GetSize();
    const int32_t w = std::min(size.cx, kW), h = std::min(size.cy, kH);
    if (s.GetBitsPerPixel() != 32) return out;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = s.GetBits() + int64_t(y) * s.GetStride();
        std::copy(row, row + int64_t(w) * 4, out.begin() + int64_t(y) * kW * 4);
    }
    return out;
}

class CRuleTransition final : public CScreenEffect {
public:
    CRuleTransition(CVramManager& vram, int32_t slot, const RuleParams& params, uint32_t start)
        : vram_(vram), slot_(slot), params_(params), last_(start) {
        total_ =
            params.variant == 2 ? int64_t(params.duration) + 255 * int64_t(params.edge) : params.duration;
    }

    EffectKind Kind() const override { return EffectKind::kRuleTransition; }

    bool Prepare(std::vector<uint8_t> mask) {
        mask_ = std::move(mask);
        work_ = new (std::nothrow) CSurface();
        if (!work_ || !work_->Create32(kW, kH, false)) return false;
        // The two pictures with the message windows over them.
        CSurface copy;
        if (!copy.Create32(kW, kH, false)) return false;
        plat::RECT out{};
        for (int pass = 0; pass < 2; ++pass) {
            copy.Fill(0, 0, 0);
            plat::RECT rect = kScreen;
            copy.Copy(&out, {0, 0}, pass == 0 ? vram_.slots[slot_] : vram_.GetDisplaySurface(), &rect);
            vram_.DrawMessageWindows(&copy, {0, 0}, kScreen);
            (pass == 0 ? new_ : old_) = Pixels(copy);
        }
        plat::RECT rect = kScreen;
        work_->Copy(&out, {0, 0}, vram_.GetDisplaySurface(), &rect);
        vram_.SetOverlay(work_, kScreen);
        vram_.effectInProgress = 1;
        return true;
    }
    void Abandon() {
        vram_.DropOverlay(work_);
        work_ = nullptr;
    }

    bool Tick(uint32_t now) override {
        if (closed_) return true;
        if (e_ >= total_) {
            Finish();
            return true;
        }
        e_ += std::min(effect_time::Elapsed(now, last_), kFrameCap);
        last_ = now;
        RuleParams p = params_;
        p.e = e_;
        if (work_->GetStride() == kW * 4) {
            RuleMix(work_->GetBits(), new_.data(), old_.data(), mask_.data(), int64_t(kW) * kH, p);
        } else {
            for (int32_t y = 0; y < kH; ++y) {
                const size_t at = size_t(y) * kW;
                RuleMix(work_->GetBits() + int64_t(y) * work_->GetStride(), &new_[at * 4], &old_[at * 4],
                        &mask_[at], kW, p);
            }
        }
        vram_.PresentWindowRect(kScreen);
        if (e_ >= total_) {
            Finish();
            return true;
        }
        return false;
    }

    void Finish() override {
        if (closed_) return;
        closed_ = true;
        vram_.effectInProgress = 0;
        vram_.DropOverlay(work_);
        work_ = nullptr;
        CSurface* shown = vram_.GetDisplaySurface();
        const CSurface* picture = vram_.slots[slot_];
        if (shown && picture) {
            const CSurfaceSize size = shown->GetSize();
            plat::RECT out{};
            plat::RECT rect{0, 0, size.cx, size.cy};
            shown->Copy(&out, {0, 0}, picture, &rect);
            vram_.PresentWindowRect(plat::IntersectRects(rect, kScreen));
        } else {
            vram_.PresentWindowRect(kScreen);
        }
    }

private:
    CVramManager& vram_;
    int32_t slot_;
    RuleParams params_;
    int64_t total_ = 0;
    int64_t e_ = 0;
    uint32_t last_;
    std::vector<uint8_t> mask_, new_, old_;
    CSurface* work_ = nullptr;  // the manager's overlay while the effect runs
    bool closed_ = false;
};

}  // namespace

std::vector<uint8_t> ScaleRuleMask(const uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> mask(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y) {
        const uint8_t* row = pixels + int64_t(y) * height / kH * width;
        for (int32_t x = 0; x < kW; ++x) mask[size_t(y) * kW + x] = row[int64_t(x) * width / kW];
    }
    return mask;
}

std::vector<uint8_t> LoadRuleMask(CPackFile& pack, const char* name) {
    if (!name || !pack.Open(name, 0)) return {};
    const int64_t length = pack.GetLength();
    uint8_t header[54];
    std::vector<uint8_t> pixels;
    bool good = length >= kHeaderBytes && pack.Read(header, sizeof header) == sizeof header;
    int64_t w = 0, h = 0;
    if (good) {
        w = int32_t(ReadI32(header + 18));
        h = int32_t(ReadI32(header + 22));
        // The pixel rows must lie inside the entry.
        good = w >= 1 && h >= 1 && kHeaderBytes + w * h <= length;
    }
    if (good) good = pack.Seek(kHeaderBytes - int64_t(sizeof header)) >= 0;
    if (good) {
        pixels.resize(size_t(w * h));
        // Stored bottom row first; kept top row first.
        for (int64_t row = h - 1; row >= 0 && good; --row)
            good = pack.Read(&pixels[size_t(row * w)], uint32_t(w)) == uint32_t(w);
    }
    pack.Close();
    if (!good) return {};
    return ScaleRuleMask(pixels.data(), int32_t(w), int32_t(h));
}

void RuleMix(uint8_t* out, const uint8_t* newPixels, const uint8_t* oldPixels, const uint8_t* mask,
             int64_t count, const RuleParams& p) {
    if (p.variant == 0) {
        // The weight rises with the mask value by the time's shift.
        const int64_t t = std::min<int64_t>(255, p.duration > 0 ? p.e * 1024 / p.duration - 512 : 255);
        pixel_math::MaskedRamp(out, newPixels, oldPixels, mask, count, p.invert,
                               int32_t(std::max<int64_t>(t, -512)));
        return;
    }
    if (p.variant == 1) {
        const int64_t t = p.duration > 0 ? std::clamp<int64_t>(p.e * 256 / p.duration, 0, 255) : 255;
        pixel_math::MaskedCut(out, newPixels, oldPixels, mask, count, !p.invert, int32_t(t));
        return;
    }
    // The soft edge: everything but the pixels depends on the mask value alone,
    // a blend weight (scale 255) or a plain copy of one picture (scale 256).
    uint16_t scale[256], weight[256];
    for (int32_t m = 0; m < 256; ++m) {
        const int32_t mm = (!p.invert && m != 0) ? 256 - m : m;
        const int64_t s = p.e - int64_t(p.edge) * mm;
        if (s < 0 || s >= p.duration) {
            scale[m] = 256, weight[m] = s >= 0 ? 256 : 0;
        } else {
            scale[m] = 255, weight[m] = uint16_t(std::min<int64_t>(255, s * 255 / p.duration));
        }
    }
    // It leaves the fourth byte 0.
    pixel_math::MaskedMix(out, newPixels, oldPixels, mask, count, scale, weight, true);
}

std::unique_ptr<CScreenEffect> StartRuleTransition(CVramManager& vram, int32_t variant, int32_t slot,
                                                   int32_t duration, bool invert, int32_t edge,
                                                   const char* maskName, uint32_t now) {
    RuleParams params;
    params.variant = variant;
    // The hard cut takes the length of a negative time; the others start at once.
    params.duration = variant == 1 ? int32_t(std::min<int64_t>(std::abs(int64_t(duration)), INT32_MAX))
                                   : std::max(duration, 0);
    params.invert = invert;
    params.edge = variant == 2 ? std::max(edge, 0) : 0;
    std::vector<uint8_t> mask;
    if (vram.DataPack()) mask = LoadRuleMask(*vram.DataPack(), maskName);
    if (mask.empty()) {
        // A missing (or unusable) mask: nothing is drawn.
        vram.PresentWindowRect(kScreen);
        return nullptr;
    }
    auto effect = std::make_unique<CRuleTransition>(vram, slot, params, now);
    if (!effect->Prepare(std::move(mask))) {
        effect->Abandon();
        vram.effectInProgress = 0;
        vram.PresentWindowRect(kScreen);
        return nullptr;
    }
    if (effect->Tick(now)) return nullptr;  // a total of 0 ends at once
    return effect;
}

}  // namespace effects
