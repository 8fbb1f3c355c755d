// The transition types and the screens' crossfades. Every frame is worked out
// from the time since the start: the steps whose moment has come are drawn (all
// of them, however late the frame), the changed part is presented through the
// repaint handler, and the step due last puts the final picture in place.
#include "graphics/Transitions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/PixelMath.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Random.h"
#include "platform/gfx/Bitmap.h"

namespace effects {
namespace {

constexpr plat::RECT kScreen{0, 0, CVramManager::kScreenWidth, CVramManager::kScreenHeight};

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

uint8_t* Pixel(CSurface& s, int32_t x, int32_t y) {
    return s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
}

// The 32-bit value of a source pixel; an 8-bit source gives its palette entry.
uint32_t SourcePixel(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* row = s.GetBits() + int64_t(y) * s.GetStride();
    if (s.GetBitsPerPixel() == 8) {
        const plat::RGBQUAD* pal = s.ColourBitmap().Palette();
        if (!pal) return 0;
        const plat::RGBQUAD& q = pal[row[x]];
        return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
    }
    const uint8_t* p = row + int64_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutPixel(CSurface& s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* p = Pixel(s, x, y);
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// The work area of a transition: the clipped source rectangle of the source
// slot and the same-sized rectangle of the displayed slot at `dst_`.
class CTransitionBase : public CScreenEffect {
public:
    CTransitionBase(CVramManager& vram, int32_t srcIndex, const plat::RECT& srcRect, plat::POINT dst,
                    int32_t duration, uint32_t start)
        : vram_(vram),
          srcIndex_(srcIndex),
          src_(vram.slots[srcIndex]),
          dstSurface_(vram.GetDisplaySurface()),
          srcRect_(srcRect),
          dst_(dst),
          w_(srcRect.Width()),
          h_(srcRect.Height()),
          duration_(std::max(duration, 0)),
          start_(start) {
        vram_.effectInProgress = 1;
    }

    EffectKind Kind() const override { return EffectKind::kTransition; }
    // Only the dissolve and the crossfade give way to the player's skip.
    bool Skippable() const override { return false; }

    bool Tick(uint32_t now) final {
        if (closed_) return true;
        if (!Valid()) {
            Close();
            return true;
        }
        if (!Step(effect_time::Elapsed(now, start_))) return false;
        Final();
        Close();
        return true;
    }

    void Finish() final {
        if (closed_) return;
        if (Valid()) Final();
        Close();
    }

protected:
    // Draws what is due `e` ms after the start; true when the last step is due.
    virtual bool Step(uint32_t e) = 0;
    // The final picture (most types: the whole source rectangle, colour and mask).
    virtual void Final() { FinalCopy(); }
    virtual void Close() {
        closed_ = true;
        vram_.effectInProgress = 0;
        vram_.PresentWindowRect(kScreen);
    }

    // The script may have replaced the slots meanwhile: then the effect just ends.
    bool Valid() const {
        return vram_.slots[srcIndex_] == src_ && vram_.GetDisplaySurface() == dstSurface_ && src_ &&
               dstSurface_;
    }
    // Colour of the rectangle-relative area (x, y, w, h) from the source.
    void CopyColour(int32_t x, int32_t y, int32_t w, int32_t h, const plat::ClipRegion* clip = nullptr) {
        if (w <= 0 || h <= 0) return;
        plat::BitBlt(dstSurface_->ColourBitmap(), dst_.x + x, dst_.y + y, w, h, &src_->ColourBitmap(),
                     srcRect_.left + x, srcRect_.top + y, plat::SRCCOPY, 0, clip);
    }
    // Presents the rectangle-relative area (x, y, w, h).
    void Present(int32_t x, int32_t y, int32_t w, int32_t h) {
        if (w <= 0 || h <= 0) return;
        const int32_t left = dst_.x + x - vram_.originX, top = dst_.y + y - vram_.originY;
        const plat::RECT r = plat::IntersectRects(plat::RECT{left, top, left + w, top + h}, kScreen);
        vram_.PresentWindowRect(r);
    }
    void PresentAll() { Present(0, 0, w_, h_); }
    void FinalCopy() {
        plat::RECT out{};
        dstSurface_->Copy(&out, dst_, src_, &srcRect_);
    }
    // A region of rectangle-relative areas, moved into the displayed surface.
    plat::ClipRegion Region(const std::vector<plat::RECT>& areas) const {
        plat::ClipRegion region;
        const plat::RECT inside{0, 0, w_, h_};
        for (const plat::RECT& a : areas) {
            const plat::RECT c = plat::IntersectRects(a, inside);
            if (c.IsEmpty()) continue;
            region.AddRect(plat::RECT{c.left + dst_.x, c.top + dst_.y, c.right + dst_.x, c.bottom + dst_.y});
        }
        return region;
    }
    void CopyRegion(const plat::ClipRegion& region) {
        if (region.IsEmpty()) return;
        CopyColour(0, 0, w_, h_, &region);
    }

    CVramManager& vram_;
    int32_t srcIndex_;
    CSurface* src_;
    CSurface* dstSurface_;
    plat::RECT srcRect_;
    plat::POINT dst_;
    int32_t w_, h_;
    int32_t duration_;
    uint32_t start_;
    bool closed_ = false;
};

// ---- type 0: random dissolve in 8 x 8 cells ----

class CDissolve final : public CTransitionBase {
public:
    CDissolve(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s)
        : CTransitionBase(v, i, r, d, dur, s) {
        for (int k = 0; k < 64; ++k) order_[k] = uint8_t(plat::Random() % (64 - k) + 1);
    }
    bool Skippable() const override { return true; }

private:
    bool Step(uint32_t e) override {
        bool drew = false;
        while (next_ <= 62 && int64_t(e) >= int64_t(next_) * duration_ / 64) {
            DrawPosition(TakeFree(order_[next_]));
            ++next_;
            drew = true;
        }
        if (drew) PresentAll();
        return next_ > 62 && int64_t(e) >= int64_t(63) * duration_ / 64;
    }
    void Final() override {
        FinalCopy();
        PresentAll();
    }
    // The r-th free position (counted from 1) in index order, now used.
    int TakeFree(int r) {
        for (int c = 0; c < 64; ++c) {
            if (used_[c]) continue;
            if (--r == 0) {
                used_[c] = true;
                return c;
            }
        }
        return 0;
    }
    void DrawPosition(int c) {
        const int cx = c % 8, cy = c / 8;
        for (int32_t y = cy; y < h_; y += 8) {
            for (int32_t x = cx; x < w_; x += 8)
                PutPixel(*dstSurface_, dst_.x + x, dst_.y + y,
                         SourcePixel(*src_, srcRect_.left + x, srcRect_.top + y));
        }
    }
    std::array<uint8_t, 64> order_{};
    std::array<bool, 64> used_{};
    int next_ = 0;
};

// ---- types 1..4: hard wipes; 22..25: two-part wipes ----

class CWipe final : public CTransitionBase {
public:
    // split: 0 none, else 1 + the two-part direction.
    CWipe(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s,
          bool alongX, int direction, int split)
        : CTransitionBase(v, i, r, d, std::max(dur, 1), s), alongX_(alongX), dir_(direction), split_(split) {
        extent_ = alongX ? w_ : h_;
        total_ = split_ ? (extent_ + 1) / 2 : extent_;
    }

private:
    bool Step(uint32_t e) override {
        const int64_t target = std::min<int64_t>(total_, int64_t(e) * total_ / duration_);
        if (target > done_) {
            const int32_t from = done_, to = int32_t(target);
            if (!split_) {
                if (dir_ == 1)
                    Strip(from, to);
                else
                    Strip(extent_ - to, extent_ - from);
            } else if (split_ - 1 == 1 || split_ - 1 == 3) {  // from both edges to the centre
                Strip(from, to);
                Strip(extent_ - to, extent_ - from);
            } else {  // from the centre to both edges
                Strip(extent_ - total_ + from, extent_ - total_ + to);
                Strip(total_ - to, total_ - from);
            }
            done_ = to;
        }
        return done_ >= total_;
    }
    void Final() override {
        // The strips are the whole picture; only what is left is drawn.
        Step(uint32_t(duration_));
        PresentAll();
    }
    void Strip(int32_t a, int32_t b) {
        if (b <= a) return;
        if (alongX_) {
            CopyColour(a, 0, b - a, h_);
            Present(a, 0, b - a, h_);
        } else {
            CopyColour(0, a, w_, b - a);
            Present(0, a, w_, b - a);
        }
    }
    bool alongX_;
    int dir_;
    int split_;
    int32_t extent_ = 0, total_ = 0, done_ = 0;
};

// ---- types 5..8: wipes with a 16-line dithered edge ----

class CSoftWipe final : public CTransitionBase {
public:
    CSoftWipe(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s,
              bool alongX, int direction)
        : CTransitionBase(v, i, r, d, dur, s), alongX_(alongX), dir_(direction) {
        extent_ = alongX ? w_ : h_;
        across_ = alongX ? h_ : w_;
    }

private:
    // Step k is drawn at once for k = 0, else when step k - 1's wait is over.
    int64_t Due(int64_t k) const { return k * duration_ / (int64_t(extent_) + 32); }
    bool Step(uint32_t e) override {
        const int64_t last = int64_t(extent_) + 15;
        while (k_ <= last && (k_ == 0 || int64_t(e) >= Due(k_ - 1))) DrawStep(k_++);
        return k_ > last && int64_t(e) >= Due(last);
    }
    void DrawStep(int64_t k) {
        const int64_t s = k - 16;
        int64_t a, b;
        if (dir_ == 1) {
            a = std::max<int64_t>(s, 0), b = std::min<int64_t>(extent_, s + 16);
        } else {
            a = std::max<int64_t>(extent_ - s - 16, 0), b = std::min<int64_t>(extent_, extent_ - s);
        }
        for (int64_t line = a; line < b; ++line) {
            const int p = int(line % 16);
            const int q = plat::Random() % (16 - count_[p]);
            int r = std::max(q, 1), chosen = 0;
            for (int c = 0; c < 16; ++c) {
                if (used_[p][c]) continue;
                if (--r == 0) {
                    chosen = c;
                    break;
                }
            }
            used_[p][chosen] = true;
            for (int32_t o = chosen; o < across_; o += 16) {
                const int32_t x = alongX_ ? int32_t(line) : o, y = alongX_ ? o : int32_t(line);
                PutPixel(*dstSurface_, dst_.x + x, dst_.y + y,
                         SourcePixel(*src_, srcRect_.left + x, srcRect_.top + y));
            }
            if (++count_[p] == 16) {
                count_[p] = 0;
                used_[p].fill(false);
            }
        }
        if (b > a) {
            if (alongX_)
                Present(int32_t(a), 0, int32_t(b - a), h_);
            else
                Present(0, int32_t(a), w_, int32_t(b - a));
        }
    }
    void Final() override {
        FinalCopy();
        PresentAll();
    }
    bool alongX_;
    int dir_;
    int32_t extent_ = 0, across_ = 0;
    int64_t k_ = 0;
    std::array<int, 16> count_{};
    std::array<std::array<bool, 16>, 16> used_{};
};

// ---- types 9..12: mosaics ----

class CMosaic final : public CTransitionBase {
public:
    CMosaic(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s, bool in,
            bool centre)
        : CTransitionBase(v, i, r, d, dur, s), in_(in), centre_(centre) {
        int32_t m = std::max(w_, h_) - 1;
        levels_ = 1;
        while (m > 1) m /= 2, ++levels_;
        stepTime_ = duration_ / levels_;
        lastOut_ = 0;
        while ((int64_t(1) << lastOut_) < w_ || (int64_t(1) << lastOut_) < h_) ++lastOut_;
        lastOut_ = std::max(lastOut_, 1);
    }

private:
    bool Step(uint32_t e) override {
        if (in_) {
            // Frame k (block 2^(levels - k + 1)) from (k - 1) x stepTime; the full
            // picture after levels x stepTime.
            if (int64_t(e) >= int64_t(levels_) * stepTime_) return true;
            const int64_t k = stepTime_ > 0 ? std::min<int64_t>(levels_, e / stepTime_ + 1) : levels_;
            if (k != shown_) {
                shown_ = int32_t(k);
                DrawFrame(int64_t(1) << (levels_ - k + 1));
                PresentAll();
            }
            return false;
        }
        // Frame j (block 2^j) at j x stepTime; black once the last is due.
        if (int64_t(e) >= int64_t(lastOut_) * stepTime_) return true;
        const int64_t j = stepTime_ > 0 ? e / stepTime_ : lastOut_;
        if (j >= 1 && j != shown_) {
            shown_ = int32_t(j);
            DrawFrame(int64_t(1) << j);
            PresentAll();
        }
        return false;
    }
    void Final() override {
        if (in_) {
            FinalCopy();
        } else {
            dstSurface_->FillRectRGB(plat::RECT{dst_.x, dst_.y, dst_.x + w_, dst_.y + h_}, 0, 0, 0);
        }
    }
    void DrawFrame(int64_t size) {
        const int32_t S = int32_t(std::min<int64_t>(size, int64_t(1) << 30));
        int32_t j = 0;
        for (int64_t y = 0; y < h_; y += S, ++j) {
            int32_t i = 0;
            for (int64_t x = 0; x < w_; x += S, ++i) {
                int32_t sx, sy;
                if (centre_) {
                    sx = int32_t(std::min<int64_t>(x + S / 2, w_ - 1));
                    sy = int32_t(std::min<int64_t>(y + S / 2, h_ - 1));
                } else {
                    sx = std::min(i, w_ - 1), sy = std::min(j, h_ - 1);
                }
                const uint32_t v = SourcePixel(*src_, srcRect_.left + sx, srcRect_.top + sy);
                const int64_t end = std::min<int64_t>(x + S, w_);
                for (int64_t px = x; px < end; ++px)
                    PutPixel(*dstSurface_, dst_.x + int32_t(px), dst_.y + int32_t(y), v);
            }
            const int64_t rows = std::min<int64_t>(y + S, h_);
            const uint8_t* first = Pixel(*dstSurface_, dst_.x, dst_.y + int32_t(y));
            for (int64_t ry = y + 1; ry < rows; ++ry)
                std::copy(first, first + int64_t(w_) * 4, Pixel(*dstSurface_, dst_.x, dst_.y + int32_t(ry)));
        }
    }
    bool in_, centre_;
    int32_t levels_ = 1, lastOut_ = 1;
    int32_t stepTime_ = 0;
    int32_t shown_ = 0;
};

// ---- types 13..16: bands and region strips ----

class CBands final : public CTransitionBase {
public:
    // strips = false: TransBands (period, band); true: TransRegionStrips (period, thickness).
    CBands(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s,
           bool strips, int32_t period, int32_t band, bool alongY)
        : CTransitionBase(v, i, r, d, dur, s), strips_(strips), alongY_(alongY) {
        // Values below 1 would never move the bands on (or divide by zero): 1.
        period_ = std::max(period, 1);
        band_ = std::max(band, 1);
        extent_ = alongY ? h_ : w_;
        if (!strips_) {
            if (period_ < band_) band_ = 1;
            steps_ = CeilDiv(period_, band_);
        } else {
            if (band_ > period_) band_ = 1;
            const int64_t q = CeilDiv(period_, band_);
            periods_ = CeilDiv(extent_, period_);
            passes_ = CeilDiv(q, 2);
            steps_ = periods_ * passes_;
        }
        stepTime_ = steps_ > 0 ? duration_ / steps_ : 0;
    }

private:
    bool Step(uint32_t e) override {
        const int64_t due = stepTime_ > 0 ? std::min<int64_t>(steps_, int64_t(e) / stepTime_ + 1) : steps_;
        if (due > next_) {
            // The steps from next_ to due, drawn as one region: the slices they
            // reveal are contiguous in every period.
            std::vector<plat::RECT> areas;
            if (!strips_) {
                for (int64_t start = 0; start < extent_; start += period_)
                    areas.push_back(Span(start + next_ * band_, start + std::min(period_, due * band_)));
            } else {
                const int64_t r0 = next_ / periods_, t0 = next_ % periods_;
                const int64_t r1 = due / periods_, t1 = due % periods_;
                if (r0 == r1) {
                    Passes(areas, r0, r0 + 1, t0, t1);
                } else {
                    Passes(areas, r0, r0 + 1, t0, periods_);
                    if (r1 > r0 + 1) Passes(areas, r0 + 1, r1, 0, periods_);
                    if (t1 > 0) Passes(areas, r1, r1 + 1, 0, t1);
                }
            }
            next_ = due;
            CopyRegion(Region(areas));
            PresentAll();
        }
        return next_ >= steps_ && int64_t(e) >= steps_ * stepTime_;
    }
    plat::RECT Span(int64_t a, int64_t b) const {
        a = std::clamp<int64_t>(a, 0, extent_), b = std::clamp<int64_t>(b, 0, extent_);
        return alongY_ ? plat::RECT{0, int32_t(a), w_, int32_t(b)}
                       : plat::RECT{int32_t(a), 0, int32_t(b), h_};
    }
    // Passes ra..rb-1 over periods ta..tb-1: strip A from the near end of each
    // period at the pass's offset, strip B mirrored from the far end.
    void Passes(std::vector<plat::RECT>& areas, int64_t ra, int64_t rb, int64_t ta, int64_t tb) const {
        for (int64_t t = ta; t < tb; ++t) {
            const plat::RECT a = Span(t * period_ + ra * band_, t * period_ + rb * band_);
            const int64_t far = periods_ * period_ - t * period_;
            const plat::RECT b = Span(far - rb * band_, far - ra * band_);
            if (!a.IsEmpty()) areas.push_back(a);
            if (!b.IsEmpty()) areas.push_back(b);
        }
    }
    bool strips_, alongY_;
    int64_t period_ = 1, band_ = 1, extent_ = 0;
    int64_t steps_ = 0, periods_ = 0, passes_ = 0;
    int64_t stepTime_ = 0;
    int64_t next_ = 0;
};

// ---- types 26, 27: staggered growing bands ----

class CGrowRects final : public CTransitionBase {
public:
    // A frame of the growth is 16 ms: with no delay between the bands they grow by
    // the growth per frame once their time is up.
    static constexpr int64_t kFrameMs = 16;

    CGrowRects(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s,
               int32_t length, int32_t growth, int32_t mode, int32_t delay, bool alongY)
        : CTransitionBase(v, i, r, d, dur, s), alongY_(alongY) {
        length_ = std::max(length, 1);
        growth_ = std::max(growth, 1);
        mode_ = mode % 4;
        delay_ = delay;
        extent_ = alongY ? h_ : w_;
        count_ = CeilDiv(extent_, length_);
        lastLength_ = growth_;
    }

private:
    bool Step(uint32_t elapsed) override {
        const int64_t e = elapsed;
        const int64_t frame = e / kFrameMs, acc = frame * growth_;
        bool done = true;
        std::vector<plat::RECT> areas;
        for (int64_t j = first_; j <= count_; ++j) {
            const int64_t tj = j * delay_, pos = j * length_;
            int64_t length = 0;
            bool has = false;
            if (e < tj) {
                done = false;
            } else if (e < tj + duration_) {
                if (delay_ != 0) {
                    length = (100 * (e - tj) / duration_) * length_ / 100;
                    if (mode_ == 1 || mode_ == 3) length = -length;
                } else {
                    length = lastLength_;
                }
                has = true;
                done = false;
            } else if (delay_ != 0) {
                // Bands complete in order from the first: those need no redrawing.
                if (j == first_) ++first_;
                length = length_;
                has = true;
            } else if (frame <= length_ / growth_) {
                length = acc;
                has = true;
                done = false;
            }
            if (has && mode_ >= 0) {
                areas.push_back(BandRect(pos, length));
                lastLength_ = length;
            }
        }
        if (!areas.empty()) {
            CopyRegion(Region(areas));
            PresentAll();
        }
        return done;
    }
    plat::RECT BandRect(int64_t pos, int64_t length) const {
        int64_t a, b;
        if (mode_ <= 1) {
            a = pos, b = pos + length;
        } else if (alongY_) {
            a = extent_ - pos, b = extent_ - pos + length;
        } else {
            a = extent_ - pos - length, b = extent_ - pos;
        }
        if (a > b) std::swap(a, b);
        a = std::clamp<int64_t>(a, -1, int64_t(extent_) + 1),
        b = std::clamp<int64_t>(b, -1, int64_t(extent_) + 1);
        return alongY_ ? plat::RECT{0, int32_t(a), w_, int32_t(b)}
                       : plat::RECT{int32_t(a), 0, int32_t(b), h_};
    }
    bool alongY_;
    int64_t length_ = 1, growth_ = 1, delay_ = 0, extent_ = 0, count_ = 0;
    int32_t mode_ = 0;
    int64_t first_ = 0, lastLength_ = 0;
};

// ---- crossfades: type 17 and the screens' own ----

// A work surface showing `old` turning into `new` (both w x h, four bytes a
// pixel), as the overlay over `windowRect`. The pictures are kept without their
// fourth bytes (0 in every frame): each row as groups of 32 pixels in planes
// (pixel_math::PackPlanes), then the rest of the row's pixels as they are.
// Where the two pictures are equal every frame is the same, so once a frame is
// drawn only the parts that differ are drawn again; they are found once per
// pair of pictures.
class CFadeWork {
public:
    bool Make(int32_t w, int32_t h) {
        w_ = w, h_ = h;
        work_ = new (std::nothrow) CSurface();
        if (!work_ || !work_->Create32(w, h, false)) {
            delete work_;
            work_ = nullptr;
            return false;
        }
        groups_ = w / pixel_math::kGroupPixels;
        rest_ = w % pixel_math::kGroupPixels;
        rowBytes_ = int64_t(groups_) * pixel_math::kGroupBytes + int64_t(rest_) * 4;
        return true;
    }
    // Copies the colour of `work_` into one of the pictures (every byte of it is
    // written, so it is made without clearing).
    void Store(bool asNew) {
        std::unique_ptr<uint8_t[]>& to = asNew ? newPixels_ : oldPixels_;
        if (!to) to.reset(new uint8_t[size_t(rowBytes_) * size_t(h_)]);
        for (int32_t y = 0; y < h_; ++y) {
            const uint8_t* row = work_->GetBits() + int64_t(y) * work_->GetStride();
            uint8_t* dst = to.get() + int64_t(y) * rowBytes_;
            pixel_math::PackPlanes(dst, row, groups_);
            dst += int64_t(groups_) * pixel_math::kGroupBytes;
            row += int64_t(groups_) * pixel_math::kGroupPixels * 4;
            for (int32_t x = 0; x < rest_; ++x) {
                dst[x * 4] = row[x * 4], dst[x * 4 + 1] = row[x * 4 + 1], dst[x * 4 + 2] = row[x * 4 + 2];
                dst[x * 4 + 3] = 0;
            }
        }
        // The work surface no longer holds a frame.
        drawn_ = false;
        partsFound_ = false;
    }
    void Frame(int32_t level) {
        const uint16_t l = uint16_t(std::clamp(level, 0, 255));
        if (!drawn_) {
            for (int32_t y = 0; y < h_; ++y) DrawPart(Part{y, 0, groups_, true}, l);
            drawn_ = true;
            return;
        }
        if (!partsFound_) FindParts();
        for (const Part& part : parts_) DrawPart(part, l);
    }
    void ShiftNewToOld() {
        oldPixels_.swap(newPixels_);
        drawn_ = false;
        partsFound_ = false;
    }
    CSurface* work_ = nullptr;  // handed to the manager as its overlay
    int32_t w_ = 0, h_ = 0;

private:
    // Groups [from, to) of row y, and the rest of the row with `rest`.
    struct Part {
        int32_t y, from, to;
        bool rest;
    };
    void DrawPart(const Part& part, uint16_t level) {
        uint8_t* row = work_->GetBits() + int64_t(part.y) * work_->GetStride();
        const int64_t at = int64_t(part.y) * rowBytes_;
        const int64_t from = int64_t(part.from) * pixel_math::kGroupBytes;
        pixel_math::CrossfadePlanes(row + int64_t(part.from) * pixel_math::kGroupPixels * 4,
                                    oldPixels_.get() + at + from, newPixels_.get() + at + from,
                                    part.to - part.from, level);
        if (part.rest && rest_ > 0) {
            const int64_t restAt = at + int64_t(groups_) * pixel_math::kGroupBytes;
            pixel_math::CrossfadeBytes(row + int64_t(groups_) * pixel_math::kGroupPixels * 4,
                                       oldPixels_.get() + restAt, newPixels_.get() + restAt,
                                       int64_t(rest_) * 4, level);
        }
    }
    // The runs of groups, and the rests of rows, where the pictures differ.
    void FindParts() {
        parts_.clear();
        for (int32_t y = 0; y < h_; ++y) {
            const uint8_t* a = oldPixels_.get() + int64_t(y) * rowBytes_;
            const uint8_t* b = newPixels_.get() + int64_t(y) * rowBytes_;
            auto differs = [&](int32_t g) {
                return std::memcmp(a + int64_t(g) * pixel_math::kGroupBytes,
                                   b + int64_t(g) * pixel_math::kGroupBytes, pixel_math::kGroupBytes) != 0;
            };
            const int64_t restAt = int64_t(groups_) * pixel_math::kGroupBytes;
            const bool rest = std::memcmp(a + restAt, b + restAt, size_t(rest_) * 4) != 0;
            int32_t g = 0;
            bool restTaken = !rest;
            while (g < groups_) {
                if (!differs(g)) {
                    ++g;
                    continue;
                }
                const int32_t from = g;
                while (g < groups_ && differs(g)) ++g;
                // A run that reaches the end of the row takes the rest with it.
                const bool withRest = g == groups_ && !restTaken;
                parts_.push_back(Part{y, from, g, withRest});
                restTaken = restTaken || withRest;
            }
            if (!restTaken) parts_.push_back(Part{y, groups_, groups_, true});
        }
        partsFound_ = true;
    }

    int32_t groups_ = 0, rest_ = 0;  // per row
    int64_t rowBytes_ = 0;
    std::unique_ptr<uint8_t[]> oldPixels_, newPixels_;
    std::vector<Part> parts_;
    bool drawn_ = false, partsFound_ = false;
};

int32_t FadeLevel(uint32_t e, int64_t duration) {
    return duration <= 0 ? 255 : int32_t(std::min<int64_t>(255, int64_t(e) * 255 / duration));
}

// Type 17: the message windows are part of both pictures.
class CTransCrossfade final : public CTransitionBase {
public:
    CTransCrossfade(CVramManager& v, int32_t i, const plat::RECT& r, plat::POINT d, int32_t dur, uint32_t s)
        : CTransitionBase(v, i, r, d, dur, s) {}
    bool Skippable() const override { return true; }

    bool Prepare() {
        if (!fade_.Make(w_, h_)) return false;
        CSurface& work = *fade_.work_;
        plat::RECT out{};
        plat::RECT rect = srcRect_;
        work.Copy(&out, {0, 0}, src_, &rect);
        vram_.DrawMessageWindows(&work, {0, 0}, srcRect_);
        fade_.Store(true);
        plat::RECT old{dst_.x, dst_.y, dst_.x + w_, dst_.y + h_};
        work.Copy(&out, {0, 0}, dstSurface_, &old);
        vram_.DrawMessageWindows(&work, {0, 0}, srcRect_);
        fade_.Store(false);
        vram_.SetOverlay(fade_.work_, WindowRect());
        return true;
    }

private:
    plat::RECT WindowRect() const {
        const int32_t l = dst_.x - vram_.originX, t = dst_.y - vram_.originY;
        return plat::RECT{l, t, l + w_, t + h_};
    }
    bool Step(uint32_t e) override {
        const int32_t level = FadeLevel(e, duration_);
        if (level == 255) return true;
        if (level != shown_) {
            shown_ = level;
            fade_.Frame(level);
            vram_.PresentWindowRect(plat::IntersectRects(WindowRect(), kScreen));
        }
        return false;
    }
    void Final() override { FinalCopy(); }
    void Close() override {
        vram_.DropOverlay(fade_.work_);
        fade_.work_ = nullptr;
        CTransitionBase::Close();
    }
    CFadeWork fade_;
    int32_t shown_ = -1;
};

// The screens' crossfade of a rectangle into the snapshot surface.
class CScreenCrossfade final : public CScreenEffect {
public:
    CScreenCrossfade(CVramManager& vram, CSurface* target, std::vector<CSurface*> pictures,
                     std::vector<int32_t> durations, plat::RECT srcRect, plat::POINT dst, uint32_t start)
        : vram_(vram),
          target_(target),
          pictures_(std::move(pictures)),
          durations_(std::move(durations)),
          srcRect_(srcRect),
          dst_(dst),
          stageStart_(start) {}

    EffectKind Kind() const override { return EffectKind::kCrossfade; }

    // The overlay shows the old picture until the first frame between the two.
    bool Prepare(const CSurface* firstSource) {
        const int32_t w = srcRect_.Width(), h = srcRect_.Height();
        if (!firstSource || !fade_.Make(w, h)) return false;
        plat::RECT out{};
        plat::RECT old{dst_.x, dst_.y, dst_.x + w, dst_.y + h};
        fade_.work_->Copy(&out, {0, 0}, target_, &old);
        vram_.SetOverlay(fade_.work_, plat::RECT{dst_.x, dst_.y, dst_.x + w, dst_.y + h});
        vram_.effectInProgress = 1;
        return true;
    }

    bool Tick(uint32_t now) override {
        if (closed_) return true;
        if (vram_.GetSnapshotSurface() != target_) {
            Close(false);
            return true;
        }
        while (stage_ < pictures_.size()) {
            const uint32_t e = effect_time::Elapsed(now, stageStart_);
            const int32_t level = FadeLevel(e, durations_[stage_]);
            if (level < 255) {
                // Level 0 is the old picture, which the overlay holds until
                // the pictures are packed.
                if (level != shown_ && (level > 0 || packed_)) {
                    if (!Pack()) break;
                    shown_ = level;
                    fade_.Frame(level);
                    vram_.PresentWindowRect(plat::IntersectRects(vram_.overlayRect, kScreen));
                }
                return false;
            }
            // This stage is over at its full length; the next starts then.
            stageStart_ += uint32_t(std::max(durations_[stage_], 0));
            if (!NextStage()) break;
        }
        Close(true);
        return true;
    }

    void Finish() override {
        if (!closed_) Close(vram_.GetSnapshotSurface() == target_);
    }

    // A skip ends the stage that runs; the next one starts from now.
    bool Skip(uint32_t now) override {
        if (closed_) return true;
        stageStart_ = now;
        if (!NextStage()) Close(vram_.GetSnapshotSurface() == target_);
        return closed_;
    }

private:
    // A picture (black outside it) into the work surface.
    void Load(const CSurface* source) {
        plat::RECT out{};
        plat::RECT rect = srcRect_;
        fade_.work_->Fill(0, 0, 0);
        fade_.work_->Copy(&out, {0, 0}, source, &rect);
    }
    // The stage's two pictures packed, when its first frame between them is
    // drawn: a fade that is over by its first tick packs nothing. Until then
    // the work surface holds the old picture.
    bool Pack() {
        if (packed_) return true;
        if (!pictures_[stage_]) return false;
        fade_.Store(false);
        Load(pictures_[stage_]);
        fade_.Store(true);
        packed_ = true;
        return true;
    }
    // Moves to the next stage; false after the last.
    bool NextStage() {
        ++stage_;
        shown_ = -1;
        if (stage_ >= pictures_.size()) return false;
        if (!pictures_[stage_]) return false;
        if (packed_) {
            fade_.ShiftNewToOld();
            Load(pictures_[stage_]);
            fade_.Store(true);
        } else {
            // The stage before ended on its picture, the old one of this stage.
            Load(pictures_[stage_ - 1]);
            vram_.PresentWindowRect(plat::IntersectRects(vram_.overlayRect, kScreen));
        }
        return true;
    }
    void Close(bool drawFinal) {
        closed_ = true;
        vram_.DropOverlay(fade_.work_);
        fade_.work_ = nullptr;
        vram_.effectInProgress = 0;
        if (!drawFinal || pictures_.empty() || !pictures_.back()) return;
        plat::RECT out{};
        plat::RECT rect = srcRect_;
        target_->Copy(&out, dst_, pictures_.back(), &rect);
        const int32_t w = srcRect_.Width(), h = srcRect_.Height();
        vram_.PresentWindowRect(
            plat::IntersectRects(plat::RECT{dst_.x, dst_.y, dst_.x + w, dst_.y + h}, kScreen));
    }

    CVramManager& vram_;
    CSurface* target_;
    std::vector<CSurface*> pictures_;
    std::vector<int32_t> durations_;
    plat::RECT srcRect_;
    plat::POINT dst_;
    uint32_t stageStart_;
    size_t stage_ = 0;
    int32_t shown_ = -1;
    CFadeWork fade_;
    bool packed_ = false;  // the stage's pictures are in fade_'s planes
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<CScreenEffect> StartTransition(CVramManager& vram, int32_t srcIndex,
                                               const plat::RECT& srcRect, plat::POINT dst, int32_t duration,
                                               int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t type,
                                               uint32_t now) {
    CSurface* src = vram.slots[srcIndex];
    CSurface* shown = vram.GetDisplaySurface();
    auto repaintAll = [&] { vram.PresentWindowRect(kScreen); };
    if (type == 17 && duration <= 0) {
        // An immediate copy of the unclipped rectangle; it repaints by itself.
        vram.CopySlot(srcIndex, srcRect.left, srcRect.top, srcRect.Width(), srcRect.Height(),
                      vram.displayedSlot, dst.x, dst.y);
        repaintAll();
        return nullptr;
    }
    if ((type >= 18 && type <= 21) || type < 0 || type > 27) {
        repaintAll();
        return nullptr;
    }
    if (p1 == 0) p1 = 1;
    if (p2 == 0) p2 = 1;
    plat::POINT at = dst;
    plat::RECT rect = srcRect;
    if (!shown->ClipRects(&at, src, &rect)) {
        // Nothing of the rectangle lies in both pictures.
        repaintAll();
        return nullptr;
    }
    std::unique_ptr<CScreenEffect> effect;
    switch (type) {
        case 0: effect = std::make_unique<CDissolve>(vram, srcIndex, rect, at, duration, now); break;
        case 1:
        case 2:
            effect =
                std::make_unique<CWipe>(vram, srcIndex, rect, at, duration, now, true, type == 1 ? 1 : 0, 0);
            break;
        case 3:
        case 4:
            effect =
                std::make_unique<CWipe>(vram, srcIndex, rect, at, duration, now, false, type == 3 ? 1 : 0, 0);
            break;
        case 5:
        case 6:
            effect =
                std::make_unique<CSoftWipe>(vram, srcIndex, rect, at, duration, now, true, type == 5 ? 1 : 0);
            break;
        case 7:
        case 8:
            effect = std::make_unique<CSoftWipe>(vram, srcIndex, rect, at, duration, now, false,
                                                 type == 7 ? 1 : 0);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            effect = std::make_unique<CMosaic>(vram, srcIndex, rect, at, duration, now,
                                               type == 9 || type == 11, type >= 11);
            break;
        case 13:
        case 14:
            effect =
                std::make_unique<CBands>(vram, srcIndex, rect, at, duration, now, false, p1, p2, type == 13);
            break;
        case 15:
        case 16:
            effect =
                std::make_unique<CBands>(vram, srcIndex, rect, at, duration, now, true, p1, p2, type == 15);
            break;
        case 17: {
            auto fade = std::make_unique<CTransCrossfade>(vram, srcIndex, rect, at, duration, now);
            if (!fade->Prepare()) {
                // Without memory for the two pictures nothing is drawn.
                fade.reset();
                vram.effectInProgress = 0;
                repaintAll();
                return nullptr;
            }
            effect = std::move(fade);
            break;
        }
        case 26:
        case 27:
            effect = std::make_unique<CGrowRects>(vram, srcIndex, rect, at, duration, now, p1, p2, p3, p4,
                                                  type == 26);
            break;
        default:  // 22..25
            effect = std::make_unique<CWipe>(vram, srcIndex, rect, at, duration, now, type <= 23, 0,
                                             1 + (type - 22));
            break;
    }
    return effect;
}

std::unique_ptr<CScreenEffect> StartCrossfadeRect(CVramManager& vram, const CSurface& src,
                                                  const plat::RECT& srcRect, plat::POINT dst,
                                                  int32_t duration, uint32_t now) {
    CSurface* target = vram.GetSnapshotSurface();
    if (!target || !vram.displayOn) return nullptr;
    plat::POINT at = dst;
    plat::RECT rect = srcRect;
    if (!target->ClipRects(&at, &src, &rect)) return nullptr;
    auto fade =
        std::make_unique<CScreenCrossfade>(vram, target, std::vector<CSurface*>{const_cast<CSurface*>(&src)},
                                           std::vector<int32_t>{duration}, rect, at, now);
    if (!fade->Prepare(&src)) {
        fade->Finish();
        return nullptr;
    }
    if (duration <= 0) {
        fade->Finish();
        return nullptr;
    }
    return fade;
}

std::unique_ptr<CScreenEffect> StartCrossfadeChain(CVramManager& vram, CSurface* const* pictures,
                                                   const int32_t* durations, int32_t count, uint32_t now) {
    CSurface* target = vram.GetSnapshotSurface();
    // No picture to fade to: nothing happens.
    if (!pictures || !durations || count < 1 || !target) return nullptr;
    std::vector<CSurface*> list(pictures, pictures + count);
    std::vector<int32_t> times(durations, durations + count);
    for (CSurface* p : list) {
        if (!p) return nullptr;
    }
    auto fade =
        std::make_unique<CScreenCrossfade>(vram, target, list, times, kScreen, plat::POINT{0, 0}, now);
    if (!fade->Prepare(list.front())) {
        fade->Finish();
        return nullptr;
    }
    // Stages of no length are over at once.
    if (fade->Tick(now)) return nullptr;
    return fade;
}

}  // namespace effects
