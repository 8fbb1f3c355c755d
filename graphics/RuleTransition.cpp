// The rule transitions' frames. The effect's time E grows by the time between
// frames, but by at most 200 ms a frame, so a slow frame does not jump ahead.
#include "graphics/RuleTransition.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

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

// The mask value m as each mix reads it: m, or 256 - m (0 stays 0).
bool ReadsNegated(const RuleParams& p) { return p.variant == 0 ? p.invert : !p.invert; }
int32_t ReadValue(uint8_t m, bool negate) { return negate && m != 0 ? 256 - m : m; }

// The blend's shift of the weights and the cut's limit at the time p.e.
int32_t RampShift(const RuleParams& p) {
    const int64_t t = std::min<int64_t>(255, p.duration > 0 ? p.e * 1024 / p.duration - 512 : 255);
    return int32_t(std::max<int64_t>(t, -512));
}
int32_t CutLimit(const RuleParams& p) {
    return int32_t(p.duration > 0 ? std::clamp<int64_t>(p.e * 256 / p.duration, 0, 255) : 255);
}

// What each value read from the mask mixes to at the time p.e: a value with the
// same state at two times gives the same pixels.
void ValueStates(const RuleParams& p, int32_t state[256]) {
    const int32_t shift = RampShift(p), limit = CutLimit(p);
    for (int32_t v = 0; v < 256; ++v) {
        if (p.variant == 0) {
            state[v] = v == 0 ? 0 : std::clamp(v + shift, 0, 255);
        } else if (p.variant == 1) {
            state[v] = v > 0 && v < limit;
        } else {
            const int64_t s = p.e - int64_t(p.edge) * v;
            state[v] = s < 0             ? -1
                       : s >= p.duration ? 256
                                         : int32_t(std::min<int64_t>(255, s * 255 / p.duration));
        }
    }
}

}  // namespace

// One frame's mix, worked out once for any number of spans.
class CRuleFrames::CMix {
public:
    // `readMask`: the mask holds the values as the mix reads them already
    // (RunPlanes takes only such values).
    explicit CMix(const RuleParams& p, bool readMask = false)
        : variant_(p.variant),
          negate_(!readMask && ReadsNegated(p)),
          shift_(RampShift(p)),
          limit_(CutLimit(p)) {
        if (p.variant == 2) edge_.emplace(negate_, p.e, p.edge, p.duration);
    }
    // The blend and the cut over planes, the soft edge over pairs (`n` and `o`
    // then hold the pairs' two halves, see CRuleFrames).
    void RunPlanes(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values,
                   const int16_t* bases, int64_t groups) const {
        if (variant_ == 0)
            pixel_math::RampPlanes(out, n, o, values, groups, shift_);
        else if (variant_ == 1)
            pixel_math::CutPlanes(out, n, o, values, groups, limit_);
        else
            edge_->RunPairs(out, n, o, values, bases, groups);
    }
    void Run(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t count) const {
        if (variant_ == 0)
            pixel_math::MaskedRamp(out, n, o, mask, count, negate_, shift_);
        else if (variant_ == 1)
            pixel_math::MaskedCut(out, n, o, mask, count, negate_, limit_);
        else
            edge_->Run(out, n, o, mask, count);
    }

private:
    int32_t variant_;
    bool negate_;
    int32_t shift_, limit_;
    std::optional<pixel_math::EdgeMix> edge_;
};

namespace {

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
        work_ = new (std::nothrow) CSurface();
        if (!work_ || !work_->Create32(kW, kH, false)) return false;
        // The two pictures with the message windows over them.
        std::vector<uint8_t> pictureNew, pictureOld;
        CSurface copy;
        if (!copy.Create32(kW, kH, false)) return false;
        plat::RECT out{};
        for (int pass = 0; pass < 2; ++pass) {
            copy.Fill(0, 0, 0);
            plat::RECT rect = kScreen;
            copy.Copy(&out, {0, 0}, pass == 0 ? vram_.slots[slot_] : vram_.GetDisplaySurface(), &rect);
            vram_.DrawMessageWindows(&copy, {0, 0}, kScreen);
            (pass == 0 ? pictureNew : pictureOld) = Pixels(copy);
        }
        frames_.emplace(std::move(mask), kW, kH, params_, std::move(pictureNew), std::move(pictureOld));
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
        // The frame persists in the overlay: only what changes is drawn again.
        frames_->Draw(work_->GetBits(), work_->GetStride(), e_);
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
    std::optional<CRuleFrames> frames_;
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
    CRuleFrames::CMix(p).Run(out, newPixels, oldPixels, mask, count);
}

CRuleFrames::CRuleFrames(std::vector<uint8_t> mask, int32_t width, int32_t height, const RuleParams& params,
                         std::vector<uint8_t> newPixels, std::vector<uint8_t> oldPixels)
    : mask_(std::move(mask)),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      params_(params),
      new_(std::move(newPixels)),
      old_(std::move(oldPixels)) {
    const size_t pixels = size_t(width_) * size_t(height_);
    mask_.resize(pixels, 0);
    new_.resize(pixels * 4, 0);
    old_.resize(pixels * 4, 0);
    const bool negate = ReadsNegated(params);
    // A value of 0 never changes in the blend and the cut.
    const bool zeroChanges = params.variant == 2;
    const int64_t runsPerRow = (int64_t(width_) + kRun - 1) / kRun;
    low_.assign(size_t(runsPerRow * height_), 255);
    high_.assign(size_t(runsPerRow * height_), 0);
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t& m = mask_[size_t(y) * width_ + x];
            const int32_t v = ReadValue(m, negate);
            m = uint8_t(v);  // 0 stays 0, so the mixes read it alike
            if (v == 0 && !zeroChanges) continue;
            const size_t r = size_t(y * runsPerRow + x / kRun);
            low_[r] = std::min(low_[r], uint8_t(v));
            high_[r] = std::max(high_[r], uint8_t(v));
        }
    }
    // The soft edge clears every fourth byte (and is kept as pairs where its
    // weights are worked out in the vector lanes); the blend and the cut keep
    // them, and 0 in both pictures gives 0.
    pairs_ = params.variant == 2 && pixel_math::EdgeMix::Vectorised(params.edge, params.duration);
    planar_ = params.variant != 2 || pairs_;
    for (size_t i = 3; i < new_.size() && planar_ && !pairs_; i += 4) planar_ = new_[i] == 0 && old_[i] == 0;
    if (!planar_) return;
    groups_ = width_ / pixel_math::kGroupPixels;
    rest_ = width_ % pixel_math::kGroupPixels;
    rowBytes_ = int64_t(groups_) * pixel_math::kGroupBytes + int64_t(rest_) * 4;
    for (std::vector<uint8_t>* picture : {&new_, &old_}) {
        std::vector<uint8_t> planes(size_t(rowBytes_) * size_t(height_));
        for (int64_t y = 0; y < height_; ++y) {
            const uint8_t* row = picture->data() + y * width_ * 4;
            uint8_t* to = planes.data() + y * rowBytes_;
            pixel_math::PackPlanes(to, row, groups_);
            const int64_t done = int64_t(groups_) * pixel_math::kGroupPixels;
            std::copy(row + done * 4, row + int64_t(width_) * 4,
                      to + int64_t(groups_) * pixel_math::kGroupBytes);
        }
        picture->swap(planes);
    }
    std::vector<uint8_t> row(size_t(groups_) * pixel_math::kGroupPixels);
    for (int64_t y = 0; y < height_; ++y) {
        uint8_t* values = mask_.data() + y * width_;
        pixel_math::PackMask(row.data(), values, groups_);
        std::copy(row.begin(), row.end(), values);
    }
    if (!pairs_) return;
    for (int64_t y = 0; y < height_; ++y) {
        uint8_t* first = new_.data() + y * rowBytes_;
        uint8_t* second = old_.data() + y * rowBytes_;
        pixel_math::PackPairs(first, second, first, second, groups_);
    }
    // A group whose values lie close together holds them from its least.
    bases_.assign(low_.size(), -1);
    for (int64_t y = 0; y < height_; ++y) {
        for (int32_t g = 0; g < groups_; ++g) {
            const size_t r = size_t(y * runsPerRow + g);
            if (high_[r] - low_[r] >= pixel_math::EdgeMix::kTableValues) continue;
            bases_[r] = low_[r];
            uint8_t* values = mask_.data() + y * width_ + int64_t(g) * pixel_math::kGroupPixels;
            for (int p = 0; p < pixel_math::kGroupPixels; ++p) values[p] = uint8_t(values[p] - low_[r]);
        }
    }
}

int64_t CRuleFrames::PictureOffset(int64_t p) const {
    if (!planar_) return p * 4;
    const int64_t y = p / width_, x = p % width_;
    return y * rowBytes_ + x / pixel_math::kGroupPixels * pixel_math::kGroupBytes;
}

void CRuleFrames::DrawSpan(const CMix& mix, uint8_t* out, int64_t stride, int64_t from, int64_t to) const {
    const int64_t w = width_;
    const int64_t y = from / w, x = from % w;
    uint8_t* at = out + y * stride + x * 4;
    if (!planar_) {
        mix.Run(at, new_.data() + from * 4, old_.data() + from * 4, mask_.data() + from, to - from);
        return;
    }
    // Whole groups (rows follow each other here only where they have no rest),
    // then the rest of the row.
    const int64_t groupEnd =
        rest_ == 0 ? to : std::min(to, y * w + int64_t(groups_) * pixel_math::kGroupPixels);
    const int64_t picture = PictureOffset(from);
    const int16_t* bases = pairs_ ? bases_.data() + y * ((w + kRun - 1) / kRun) + x / kRun : nullptr;
    if (groupEnd > from)
        mix.RunPlanes(at, new_.data() + picture, old_.data() + picture, mask_.data() + from, bases,
                      (groupEnd - from) / pixel_math::kGroupPixels);
    if (to > groupEnd) {
        const int64_t restAt = y * rowBytes_ + int64_t(groups_) * pixel_math::kGroupBytes;
        mix.Run(out + y * stride + (groupEnd - y * w) * 4, new_.data() + restAt, old_.data() + restAt,
                mask_.data() + groupEnd, to - groupEnd);
    }
}

void CRuleFrames::Draw(uint8_t* out, int64_t stride, int64_t e) {
    if (width_ == 0 || height_ == 0) return;
    RuleParams now = params_;
    now.e = e;
    const CMix mix(now, true);
    const int64_t w = width_;
    // Rows that follow each other in the frame, and in the pictures, are drawn
    // as one span.
    const bool packed = stride == w * 4 && (!planar_ || rest_ == 0);
    auto drawAll = [&] {
        if (packed) {
            DrawSpan(mix, out, stride, 0, w * height_);
        } else {
            for (int64_t y = 0; y < height_; ++y) DrawSpan(mix, out, stride, y * w, (y + 1) * w);
        }
        drawn_ = true;
        drawnE_ = e;
    };
    if (!drawn_) {
        drawAll();
        return;
    }
    if (e == drawnE_) return;
    // The values that mix differently now lie in [first, last]; a run whose
    // values meet that range is drawn again (a run drawn needlessly costs only
    // time).
    RuleParams before = params_;
    before.e = drawnE_;
    int32_t was[256], is[256];
    ValueStates(before, was);
    ValueStates(now, is);
    int32_t first = 256, last = -1;
    for (int32_t v = 0; v < 256; ++v) {
        if (was[v] == is[v]) continue;
        first = std::min(first, v);
        last = v;
    }
    drawnE_ = e;
    if (last < 0) return;
    const size_t runs = low_.size();
    dirty_.resize((runs + 63) / 64);
    pixel_math::RangesMeeting(dirty_.data(), low_.data(), high_.data(), int64_t(runs), uint8_t(first),
                              uint8_t(last));
    // Scattered spans cost more a pixel than one pass over the frame: when the
    // runs to draw are more than half of them, the whole frame is drawn again.
    size_t dirtyRuns = 0;
    for (uint64_t word : dirty_) dirtyRuns += size_t(__builtin_popcountll(word));
    if (dirtyRuns * 4 > runs) {
        drawAll();
        return;
    }
    // The first run from `r` on whose bit is `set` (runs when there is none).
    auto next = [&](size_t r, bool set) {
        while (r < runs) {
            const uint64_t word = (set ? dirty_[r >> 6] : ~dirty_[r >> 6]) >> (r & 63);
            if (word != 0) return std::min(runs, r + size_t(__builtin_ctzll(word)));
            r = (r | 63) + 1;
        }
        return runs;
    };
    // The spans of runs to draw; a span ends with its row unless the rows
    // follow each other in the frame.
    const size_t runsPerRow = size_t((w + kRun - 1) / kRun);
    spans_.clear();
    for (size_t r = next(0, true); r < runs; r = next(r, true)) {
        const size_t to = next(r, false);
        if (packed) {
            spans_.push_back({r, to});
        } else {
            for (size_t from = r; from < to;) {
                const size_t rowEnd = std::min(to, (from / runsPerRow + 1) * runsPerRow);
                spans_.push_back({from, rowEnd});
                from = rowEnd;
            }
        }
        r = to;
    }
    // A run's first pixel, and the end of the pixels of the run before `r`.
    auto start = [&](size_t r) { return int64_t(r / runsPerRow) * w + int64_t(r % runsPerRow) * kRun; };
    auto finish = [&](size_t r) {
        const size_t last = r - 1;
        return int64_t(last / runsPerRow) * w + std::min<int64_t>(w, int64_t(last % runsPerRow + 1) * kRun);
    };
    for (size_t i = 0; i < spans_.size(); ++i) {
        if (i + 3 < spans_.size()) {
            // The spans lie apart: the first lines of the one three ahead are
            // asked for now, so they arrive in time.
            const int64_t next = start(spans_[i + 3].first);
            const int64_t y = next / w, picture = PictureOffset(next);
            __builtin_prefetch(new_.data() + picture);
            __builtin_prefetch(new_.data() + picture + 64);
            __builtin_prefetch(old_.data() + picture);
            __builtin_prefetch(old_.data() + picture + 64);
            __builtin_prefetch(mask_.data() + next);
            __builtin_prefetch(out + y * stride + (next - y * w) * 4, 1);
            __builtin_prefetch(out + y * stride + (next - y * w) * 4 + 64, 1);
        }
        DrawSpan(mix, out, stride, start(spans_[i].first), finish(spans_[i].second));
    }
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
