// Block transfers and stretching between bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace plat {
namespace {

bool UsesSource(uint32_t rop) {
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT;
}

uint32_t QuadToBgrx(const RGBQUAD& q) {
    return uint32_t(q.rgbBlue) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbRed) << 16);
}

COLORREF BgrxToColour(uint32_t v) {
    return Rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// Translates source values into the values of the destination's format.
class ValueConverter {
public:
    ValueConverter(const Bitmap& src, const Bitmap& dst) : src_(src), dst_(dst) {
        same_ = src.Format() == dst.Format();
        if (!same_ && src.Format() != PixelFormat::Bgrx32) {
            // Table sources (8-bit, mask): convert each entry once.
            for (int i = 0; i < src.PaletteSize(); ++i) {
                const RGBQUAD& q = src.Palette()[i];
                const COLORREF c = Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
                table_.push_back(dst.ColorToPixel(c));
            }
        }
    }
    uint32_t operator()(uint32_t v) {
        if (same_) return v;
        if (src_.Format() != PixelFormat::Bgrx32) return v < table_.size() ? table_[v] : 0;
        // A colour into a table bitmap: the last match is kept, runs of one colour are common.
        if (!haveLast_ || v != lastIn_) {
            lastIn_ = v;
            lastOut_ = dst_.ColorToPixel(BgrxToColour(v));
            haveLast_ = true;
        }
        return lastOut_;
    }

private:
    const Bitmap& src_;
    const Bitmap& dst_;
    bool same_ = false;
    std::vector<uint32_t> table_;
    bool haveLast_ = false;
    uint32_t lastIn_ = 0;
    uint32_t lastOut_ = 0;
};

uint32_t Combine(uint32_t rop, uint32_t d, uint32_t s, uint32_t pattern, uint32_t valueMask) {
    switch (rop) {
        case SRCCOPY:
            return s;
        case SRCAND:
            return d & s;
        case SRCPAINT:
            return (d | s) & valueMask;
        case PATINVERT:
            return (d ^ pattern) & valueMask;
        case BLACKNESS:
            return 0;
        default:
            return d;
    }
}

uint32_t ValueMask(PixelFormat f) {
    return f == PixelFormat::Bgrx32 ? 0x00FFFFFFu : f == PixelFormat::Indexed8 ? 0xFFu : 1u;
}

// Masks whose pixels share their bit positions in both rows: whole bytes at a time,
// with the partial bytes at either end merged under a bit mask.
bool MonoRowFast(Bitmap& dst, int32_t y, int32_t left, int32_t w, const Bitmap& src, int32_t sx, int32_t sy,
                 uint32_t rop, std::vector<uint8_t>& scratch) {
    if ((left & 7) != (sx & 7)) return false;
    const int32_t firstByte = left >> 3, lastByte = (left + w - 1) >> 3;
    const size_t count = size_t(lastByte - firstByte + 1);
    const uint8_t* from = src.Row(sy) + (sx >> 3);
    scratch.assign(from, from + count);  // read before writing: the rows may be one row
    uint8_t* out = dst.Row(y) + firstByte;
    for (size_t i = 0; i < count; ++i) {
        uint8_t keep = 0;  // bits outside the block
        if (i == 0) keep |= uint8_t(0xFF00 >> (left & 7));
        if (i + 1 == count) keep |= uint8_t(0xFF >> (((left + w - 1) & 7) + 1));
        const uint8_t s = scratch[i], d = out[i];
        const uint8_t v = rop == SRCCOPY ? s : rop == SRCAND ? uint8_t(d & s) : uint8_t(d | s);
        out[i] = uint8_t((d & keep) | (v & ~keep));
    }
    return true;
}

// Applies the operation to one rectangle that lies inside dst (and, offset, inside src).
void BlitRect(Bitmap& dst, const RECT& r, const Bitmap* src, int32_t offX, int32_t offY, uint32_t rop,
              uint32_t pattern) {
    const int32_t w = r.Width();
    const uint32_t valueMask = ValueMask(dst.Format());
    // Rows run away from an overlapping source so each source row is read before it is written.
    const bool bottomUp = src == &dst && offY < 0;
    std::vector<uint32_t> row(size_t(w), 0);
    std::vector<uint8_t> scratch;
    const bool monoPair = src && src->Format() == PixelFormat::Mono1 && dst.Format() == PixelFormat::Mono1;
    std::optional<ValueConverter> convert;
    if (src) convert.emplace(*src, dst);
    for (int32_t i = 0; i < r.Height(); ++i) {
        const int32_t y = bottomUp ? r.bottom - 1 - i : r.top + i;
        if (src) {
            const int32_t sy = y + offY;
            if (src->Format() == PixelFormat::Bgrx32 && dst.Format() == PixelFormat::Bgrx32 &&
                rop == SRCCOPY) {
                std::memmove(dst.Row(y) + size_t(r.left) * 4, src->Row(sy) + size_t(r.left + offX) * 4,
                             size_t(w) * 4);
                continue;
            }
            if (monoPair && MonoRowFast(dst, y, r.left, w, *src, r.left + offX, sy, rop, scratch)) continue;
            const int32_t sx = r.left + offX;
            if (src->Format() == PixelFormat::Bgrx32 && dst.Format() == PixelFormat::Bgrx32) {
                std::memcpy(row.data(), src->Row(sy) + size_t(sx) * 4, size_t(w) * 4);
            } else if (src->Format() == PixelFormat::Mono1 && dst.Format() == PixelFormat::Bgrx32) {
                // The masked copies expand a mask into colour every frame.
                const uint32_t values[2] = {(*convert)(0), (*convert)(1)};
                const uint8_t* bits = src->Row(sy);
                for (int32_t x = 0; x < w; ++x)
                    row[size_t(x)] = values[(bits[(sx + x) >> 3] >> (7 - ((sx + x) & 7))) & 1];
            } else {
                for (int32_t x = 0; x < w; ++x) row[size_t(x)] = (*convert)(src->GetPixelValue(sx + x, sy));
            }
        }
        if (dst.Format() == PixelFormat::Bgrx32) {
            uint8_t* out = dst.Row(y) + size_t(r.left) * 4;
            auto apply = [&](auto op) {
                for (int32_t x = 0; x < w; ++x) {
                    uint32_t d;
                    std::memcpy(&d, out + size_t(x) * 4, 4);
                    const uint32_t v = op(d & valueMask, row[size_t(x)]);
                    std::memcpy(out + size_t(x) * 4, &v, 4);
                }
            };
            // The common operations get their own loops so the compiler can vectorise them.
            if (rop == SRCAND)
                apply([](uint32_t d, uint32_t s) { return d & s; });
            else if (rop == SRCPAINT)
                apply([](uint32_t d, uint32_t s) { return (d | s) & 0x00FFFFFFu; });
            else
                apply([&](uint32_t d, uint32_t s) { return Combine(rop, d, s, pattern, valueMask); });
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t d = dst.GetPixelValue(r.left + x, y);
                dst.SetPixelValue(r.left + x, y, Combine(rop, d, row[size_t(x)], pattern, valueMask));
            }
        }
    }
}

// The destination rectangle of a transfer after clipping to dst and, when a source is
// read, to the source shifted onto dst.
RECT ClipTransfer(const Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap* src,
                  int32_t sx, int32_t sy) {
    int64_t left = dx, top = dy, right = int64_t(dx) + w, bottom = int64_t(dy) + h;
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, dst.Width());
    bottom = std::min<int64_t>(bottom, dst.Height());
    if (src) {
        const int64_t ox = int64_t(sx) - dx, oy = int64_t(sy) - dy;
        left = std::max<int64_t>(left, -ox);
        top = std::max<int64_t>(top, -oy);
        right = std::min<int64_t>(right, src->Width() - ox);
        bottom = std::min<int64_t>(bottom, src->Height() - oy);
    }
    if (right <= left || bottom <= top) return RECT{};
    return RECT{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

}  // namespace

bool BitBlt(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap* src, int32_t sx,
            int32_t sy, uint32_t rop, COLORREF brushColour, const ClipRegion* clip) {
    if (!dst.IsCreated() || w <= 0 || h <= 0) return false;
    if (!UsesSource(rop))
        src = nullptr;
    else if (!src || !src->IsCreated())
        return false;
    const RECT area = ClipTransfer(dst, dx, dy, w, h, src, sx, sy);
    if (area.IsEmpty()) return false;
    int32_t offX = sx - dx, offY = sy - dy;

    // A clipped copy within one bitmap reads a snapshot, so no piece reads what another wrote.
    Bitmap snapshot;
    if (src == &dst && clip) {
        const RECT from{area.left + offX, area.top + offY, area.right + offX, area.bottom + offY};
        if (dst.Format() == PixelFormat::Bgrx32) {
            if (!snapshot.Create32(from.Width(), from.Height())) return false;
        } else if (dst.Format() == PixelFormat::Indexed8) {
            if (!snapshot.Create8(from.Width(), from.Height(), dst.Palette())) return false;
        } else if (!snapshot.CreateMask(from.Width(), from.Height())) {
            return false;
        }
        BitBlt(snapshot, 0, 0, from.Width(), from.Height(), &dst, from.left, from.top, SRCCOPY);
        src = &snapshot;
        offX = -area.left;
        offY = -area.top;
    }

    const uint32_t pattern = dst.ColorToPixel(brushColour);
    if (!clip) {
        BlitRect(dst, area, src, offX, offY, rop, pattern);
        return true;
    }
    bool drew = false;
    for (const RECT& piece : clip->Rects()) {
        const RECT r = IntersectRects(area, piece);
        if (r.IsEmpty()) continue;
        BlitRect(dst, r, src, offX, offY, rop, pattern);
        drew = true;
    }
    return drew;
}

namespace {

struct Tap {
    int32_t index;
    float weight;
};

// Source taps of every output position along one axis. The source run is [s0, s0 + S)
// of a bitmap of `limit` pixels, the output run D pixels (mirrored when flip).
std::vector<std::vector<Tap>> AxisTaps(int32_t s0, int32_t S, int32_t D, bool flip, int32_t limit,
                                       bool filter) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(D));
    auto clampIndex = [&](int64_t i) { return int32_t(std::clamp<int64_t>(i, 0, limit - 1)); };
    for (int32_t out = 0; out < D; ++out) {
        const int64_t i = flip ? D - 1 - out : out;
        auto& t = taps[size_t(out)];
        if (!filter || D == S || int64_t(D) == 2 * int64_t(S)) {
            // Nearest source pixel; exact for 1:1 and pixel replication for 2×.
            t.push_back({clampIndex(s0 + (2 * i + 1) * S / (2 * int64_t(D))), 1.0f});
        } else if (D < S) {
            // Area average: the output pixel covers [i·S/D, (i+1)·S/D) of the source.
            const double from = double(i) * S / D, to = double(i + 1) * S / D;
            double total = 0;
            for (int64_t k = int64_t(std::floor(from)); k < int64_t(std::ceil(to)); ++k) {
                const double w = std::min<double>(to, double(k + 1)) - std::max<double>(from, double(k));
                if (w <= 0) continue;
                t.push_back({clampIndex(s0 + k), float(w)});
                total += w;
            }
            for (Tap& tap : t) tap.weight = float(tap.weight / total);
        } else {
            // Bilinear between the two nearest source centres.
            const double u = std::clamp((double(i) + 0.5) * S / D - 0.5, 0.0, double(S - 1));
            const int64_t k = int64_t(std::floor(u));
            const double f = u - double(k);
            t.push_back({clampIndex(s0 + k), float(1.0 - f)});
            if (f > 0) t.push_back({clampIndex(s0 + std::min<int64_t>(k + 1, S - 1)), float(f)});
        }
    }
    return taps;
}

}  // namespace

bool StretchBlt(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop, int stretchMode, const ClipRegion* clip) {
    if (!dst.IsCreated() || !src.IsCreated() || dw == 0 || dh == 0 || sw == 0 || sh == 0) return false;
    const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // Normalised runs, in 64 bits: the corners come from outside data.
    auto run = [](int64_t start, int64_t length, int64_t& s, int64_t& n) {
        s = length < 0 ? start + length : start;
        n = length < 0 ? -length : length;
    };
    int64_t dLeft, dWidth, dTop, dHeight, sLeft, sWidth, sTop, sHeight;
    run(dx, dw, dLeft, dWidth);
    run(dy, dh, dTop, dHeight);
    run(sx, sw, sLeft, sWidth);
    run(sy, sh, sTop, sHeight);
    if (dWidth > kMaxBitmapSide * 4 || dHeight > kMaxBitmapSide * 4 || sWidth > INT32_MAX / 4 ||
        sHeight > INT32_MAX / 4)
        return false;
    const int64_t left = std::max<int64_t>(dLeft, 0), top = std::max<int64_t>(dTop, 0);
    const int64_t right = std::min<int64_t>(dLeft + dWidth, dst.Width());
    const int64_t bottom = std::min<int64_t>(dTop + dHeight, dst.Height());
    if (right <= left || bottom <= top) return false;
    const int32_t outW = int32_t(right - left), outH = int32_t(bottom - top);

    Bitmap stretched;
    bool ok = dst.Format() == PixelFormat::Bgrx32     ? stretched.Create32(outW, outH)
              : dst.Format() == PixelFormat::Indexed8 ? stretched.Create8(outW, outH, dst.Palette())
                                                      : stretched.CreateMask(outW, outH);
    if (!ok) return false;
    const bool filter = stretchMode == HALFTONE && dst.Format() == PixelFormat::Bgrx32;
    const auto xTaps = AxisTaps(int32_t(sLeft), int32_t(sWidth), int32_t(dWidth), flipX, src.Width(), filter);
    const auto yTaps =
        AxisTaps(int32_t(sTop), int32_t(sHeight), int32_t(dHeight), flipY, src.Height(), filter);
    const int32_t xFirst = int32_t(left - dLeft), yFirst = int32_t(top - dTop);

    if (!filter) {
        ValueConverter convert(src, stretched);
        for (int32_t y = 0; y < outH; ++y) {
            const int32_t syRow = yTaps[size_t(yFirst + y)][0].index;
            for (int32_t x = 0; x < outW; ++x)
                stretched.SetPixelValue(
                    x, y, convert(src.GetPixelValue(xTaps[size_t(xFirst + x)][0].index, syRow)));
        }
    } else {
        // Every source pixel as BGRX first, so the taps read one format.
        auto fetch = [&src](int32_t x, int32_t y) -> uint32_t {
            const uint32_t v = src.GetPixelValue(x, y);
            if (src.Format() == PixelFormat::Bgrx32) return v;
            return v < uint32_t(src.PaletteSize()) ? QuadToBgrx(src.Palette()[v]) : 0;
        };
        for (int32_t y = 0; y < outH; ++y) {
            const auto& vt = yTaps[size_t(yFirst + y)];
            uint8_t* out = stretched.Row(y);
            for (int32_t x = 0; x < outW; ++x) {
                const auto& ht = xTaps[size_t(xFirst + x)];
                float b = 0, g = 0, r = 0;
                for (const Tap& ty : vt) {
                    for (const Tap& tx : ht) {
                        const uint32_t p = fetch(tx.index, ty.index);
                        const float w = tx.weight * ty.weight;
                        b += w * float(p & 0xFF);
                        g += w * float((p >> 8) & 0xFF);
                        r += w * float((p >> 16) & 0xFF);
                    }
                }
                auto channel = [](float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); };
                out[size_t(x) * 4 + 0] = channel(b);
                out[size_t(x) * 4 + 1] = channel(g);
                out[size_t(x) * 4 + 2] = channel(r);
                out[size_t(x) * 4 + 3] = 0;
            }
        }
    }
    return BitBlt(dst, int32_t(left), int32_t(top), outW, outH, &stretched, 0, 0, rop, 0, clip);
}

}  // namespace plat
