// Block transfers and stretching between bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace plat {
namespace {

bool UsesSource(uint32_t rop) { return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT; }

uint32_t QuadToBgrx(const RGBQUAD& q) {
    return uint32_t(q.rgbBlue) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbRed) << 16);
}

COLORREF BgrxToColour(uint32_t v) { return Rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }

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

// Four 32-bit pixels at once; the compiler maps it onto the machine's vector unit.
typedef uint32_t Pixels4 __attribute__((vector_size(16)));

inline Pixels4 Load4(const uint8_t* p) {
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(uint8_t* p, Pixels4 v) { std::memcpy(p, &v, sizeof v); }

// Calls body with the operation as a function object of (d, s), d already cut to the
// destination's value bits, so each row loop is compiled once per operation with no
// switch inside it. The objects take single values and Pixels4 alike.
template <typename Body>
void WithOperation(uint32_t rop, uint32_t pattern, uint32_t valueMask, Body&& body) {
    switch (rop) {
        case SRCCOPY: return body([](auto, auto s) { return s; });
        case SRCAND: return body([](auto d, auto s) { return d & s; });
        case SRCPAINT: return body([valueMask](auto d, auto s) { return (d | s) & valueMask; });
        case PATINVERT: return body([pattern, valueMask](auto d, auto) { return (d ^ pattern) & valueMask; });
        case BLACKNESS: return body([](auto d, auto) { return decltype(d){}; });
        default: return body([](auto d, auto) { return d; });
    }
}

// For each mask byte, eight selectors (leftmost pixel first): all ones where the bit
// is set. A mask byte expands to eight pixels as v0 ^ ((v0 ^ v1) & selector).
struct MaskExpandTable {
    uint32_t select[256][8];
};
constexpr MaskExpandTable MakeMaskExpandTable() {
    MaskExpandTable t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t.select[b][k] = ((b >> (7 - k)) & 1) ? 0xFFFFFFFFu : 0u;
    return t;
}
constexpr MaskExpandTable kMaskExpand = MakeMaskExpandTable();

// Eight 32-bit pixels at once: one vector where the machine has 256-bit vectors,
// two halves elsewhere.
typedef uint32_t Pixels8 __attribute__((vector_size(32)));

// The masked copy's inner loop is built twice on x86-64, for AVX2 and for the
// baseline, and the loader picks the one the processor runs. (Not under
// ThreadSanitizer: the loader runs the picking code before the sanitizer is up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TALELOOM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TALELOOM_VECTOR_CLONES
#endif

inline uint32_t MaskBit(const uint8_t* bits, int32_t x) { return (bits[x >> 3] >> (7 - (x & 7))) & 1; }

// Mask bits [sx, sx + w) as v0 for 0 and v1 for 1: the pixels before the first whole
// byte one at a time, then eight per byte, then the rest.
void ExpandMaskRow(const uint8_t* bits, int32_t sx, int32_t w, uint32_t v0, uint32_t v1, uint32_t* out) {
    const uint32_t diff = v0 ^ v1;
    int32_t x = 0;
    for (; x < w && ((sx + x) & 7) != 0; ++x) out[x] = MaskBit(bits, sx + x) ? v1 : v0;
    for (; x + 8 <= w; x += 8) {
        const uint8_t* select = reinterpret_cast<const uint8_t*>(kMaskExpand.select[bits[(sx + x) >> 3]]);
        uint8_t* to = reinterpret_cast<uint8_t*>(out + x);
        Store4(to, v0 ^ (diff & Load4(select)));
        Store4(to + 16, v0 ^ (diff & Load4(select + 16)));
    }
    for (; x < w; ++x) out[x] = MaskBit(bits, sx + x) ? v1 : v0;
}

// Source pixels [sx, sx + w) of row sy as values of the destination's format.
void ReadSourceRow(const Bitmap& src, int32_t sx, int32_t sy, int32_t w, ValueConverter& convert,
                   uint32_t* out) {
    const uint8_t* bits = src.Row(sy);
    switch (src.Format()) {
        case PixelFormat::Mono1: ExpandMaskRow(bits, sx, w, convert(0), convert(1), out); return;
        case PixelFormat::Indexed8:
            for (int32_t x = 0; x < w; ++x) out[x] = convert(bits[sx + x]);
            return;
        case PixelFormat::Bgrx32:
            for (int32_t x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, bits + size_t(sx + x) * 4, 4);
                out[x] = convert(v & 0x00FFFFFF);
            }
            return;
        default: std::fill(out, out + w, 0u); return;
    }
}

// The source mask bits lined up with the destination's bytes: byte j of out holds the
// bits that land on destination bits 8 (first + j) ... 8 (first + j) + 7, destination
// bit x reading source bit x + shift. Bits from outside the source row read 0. The
// block was clipped to the source, so only the first and last byte can reach outside.
void AlignMaskBytes(const uint8_t* srcRow, int32_t srcBytes, int64_t shift, int32_t first, int32_t count,
                    uint8_t* out) {
    const int o = int(shift & 7);
    const int64_t base = int64_t(first) + (shift >> 3);  // source byte under destination byte first
    auto checked = [&](int64_t i) -> uint32_t { return i >= 0 && i < srcBytes ? srcRow[i] : 0u; };
    auto edge = [&](int32_t j) {
        const int64_t i = base + j;
        out[j] = o == 0 ? uint8_t(checked(i)) : uint8_t((checked(i) << o) | (checked(i + 1) >> (8 - o)));
    };
    edge(0);
    if (count == 1) return;
    if (o == 0) {
        if (count > 2) std::memcpy(out + 1, srcRow + base + 1, size_t(count - 2));
    } else {
        // Eight bytes at a time read as one big-endian word: shifting it left by o
        // moves every bit across the byte boundaries at once; the ninth byte fills in.
        int32_t j = 1;
        for (; j + 9 <= count; j += 8) {
            uint64_t word;
            std::memcpy(&word, srcRow + base + j, 8);
            word = (__builtin_bswap64(word) << o) | (uint64_t(srcRow[base + j + 8]) >> (8 - o));
            word = __builtin_bswap64(word);
            std::memcpy(out + j, &word, 8);
        }
        for (; j + 1 < count; ++j)
            out[j] = uint8_t((srcRow[base + j] << o) | (srcRow[base + j + 1] >> (8 - o)));
    }
    edge(count - 1);
}

// Values of a mask (0 or 1 in the low bit) packed into bytes lined up with the
// destination's: value x lands on bit lead + x.
void PackMaskBytes(const uint32_t* values, int32_t w, int32_t lead, int32_t count, uint8_t* out) {
    std::memset(out, 0, size_t(count));
    for (int32_t x = 0; x < w; ++x) {
        const int32_t b = lead + x;
        if (values[x] & 1) out[b >> 3] |= uint8_t(0x80 >> (b & 7));
    }
}

// mid[i] = op(mid[i], from[i]) for n bytes, eight at a time where it can.
template <typename Op>
void CombineBytes(uint8_t* mid, const uint8_t* from, size_t n, Op op) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t d, v;
        std::memcpy(&d, mid + i, 8);
        std::memcpy(&v, from + i, 8);
        d = op(d, v);
        std::memcpy(mid + i, &d, 8);
    }
    for (; i < n; ++i) mid[i] = uint8_t(op(mid[i], from[i]));
}

// One row of a mask destination, bits [left, left + w), a byte at a time; the bytes at
// either end keep their bits outside the block. s holds the source bytes lined up
// with the destination's, null for an operation without a source.
void MaskRowOp(uint8_t* row, int32_t left, int32_t w, const uint8_t* s, uint32_t rop, bool patternSet) {
    const int32_t first = left >> 3, count = ((left + w - 1) >> 3) - first + 1;
    uint8_t* out = row + first;
    const uint8_t head = uint8_t(0xFF >> (left & 7));                    // the block's bits in out[0]
    const uint8_t tail = uint8_t(0xFF00 >> (((left + w - 1) & 7) + 1));  // and in out[count - 1]
    auto op = [rop, patternSet](uint8_t d, uint8_t v) -> uint8_t {
        switch (rop) {
            case SRCCOPY: return v;
            case SRCAND: return uint8_t(d & v);
            case SRCPAINT: return uint8_t(d | v);
            case PATINVERT: return patternSet ? uint8_t(~d) : d;
            case BLACKNESS: return 0;
            default: return d;
        }
    };
    auto edge = [&](int32_t j, uint8_t inside) {
        const uint8_t d = out[j];
        out[j] = uint8_t((d & ~inside) | (op(d, s ? s[j] : uint8_t(0)) & inside));
    };
    if (count == 1) return edge(0, uint8_t(head & tail));
    edge(0, head);
    edge(count - 1, tail);
    uint8_t* mid = out + 1;
    const uint8_t* from = s ? s + 1 : nullptr;
    const size_t n = size_t(count - 2);
    if (n == 0) return;
    switch (rop) {
        case SRCCOPY: std::memcpy(mid, from, n); break;
        case SRCAND: CombineBytes(mid, from, n, [](auto d, auto v) { return d & v; }); break;
        case SRCPAINT: CombineBytes(mid, from, n, [](auto d, auto v) { return d | v; }); break;
        case PATINVERT:
            if (patternSet)
                for (size_t i = 0; i < n; ++i) mid[i] = uint8_t(~mid[i]);
            break;
        case BLACKNESS: std::memset(mid, 0, n); break;
        default: break;
    }
}

// One row of a 32-bit destination: w pixels at out, the source values at s (4 bytes
// each, null for an operation without a source).
void ColourRowOp(uint8_t* out, int32_t w, const uint8_t* s, uint32_t rop, uint32_t pattern) {
    if (rop == BLACKNESS) {
        std::memset(out, 0, size_t(w) * 4);
        return;
    }
    // Four pixels at a time, then the rest; with and without a source in separate loops.
    WithOperation(rop, pattern, 0x00FFFFFFu, [&](auto op) {
        int32_t x = 0;
        if (s) {
            for (; x + 4 <= w; x += 4)
                Store4(out + size_t(x) * 4,
                       op(Load4(out + size_t(x) * 4) & 0x00FFFFFFu, Load4(s + size_t(x) * 4)));
            for (; x < w; ++x) {
                uint32_t d, v;
                std::memcpy(&d, out + size_t(x) * 4, 4);
                std::memcpy(&v, s + size_t(x) * 4, 4);
                const uint32_t result = op(d & 0x00FFFFFFu, v);
                std::memcpy(out + size_t(x) * 4, &result, 4);
            }
        } else {
            const Pixels4 none{};
            for (; x + 4 <= w; x += 4)
                Store4(out + size_t(x) * 4, op(Load4(out + size_t(x) * 4) & 0x00FFFFFFu, none));
            for (; x < w; ++x) {
                uint32_t d;
                std::memcpy(&d, out + size_t(x) * 4, 4);
                const uint32_t result = op(d & 0x00FFFFFFu, 0u);
                std::memcpy(out + size_t(x) * 4, &result, 4);
            }
        }
    });
}

// One row of an 8-bit destination.
void IndexRowOp(uint8_t* out, int32_t w, const uint32_t* s, uint32_t rop, uint32_t pattern) {
    WithOperation(rop, pattern, 0xFFu, [&](auto op) {
        if (s)
            for (int32_t x = 0; x < w; ++x) out[x] = uint8_t(op(out[x], s[x]));
        else
            for (int32_t x = 0; x < w; ++x) out[x] = uint8_t(op(out[x], 0u));
    });
}

// Applies the operation to one rectangle that lies inside dst (and, offset, inside
// src). Each row is handled by the loop of its pair of formats; the bounds were
// clipped once, so no pixel is checked or fetched through a call.
void BlitRect(Bitmap& dst, const RECT& r, const Bitmap* src, int32_t offX, int32_t offY, uint32_t rop,
              uint32_t pattern) {
    const int32_t w = r.Width();
    const PixelFormat format = dst.Format();
    // Rows run away from an overlapping source so each source row is read before it is written.
    const bool bottomUp = src == &dst && offY < 0;
    const bool maskPair = src && src->Format() == PixelFormat::Mono1 && format == PixelFormat::Mono1;
    const bool colourPair = src && src->Format() == PixelFormat::Bgrx32 && format == PixelFormat::Bgrx32;
    std::optional<ValueConverter> convert;
    if (src && !maskPair && !colourPair) convert.emplace(*src, dst);
    // Source values of one row; a colour pair reads its source in place unless the
    // source is the destination itself.
    std::vector<uint32_t> values;
    if (src && !maskPair && (!colourPair || src == &dst)) values.resize(size_t(w));
    const int32_t maskCount = ((r.left + w - 1) >> 3) - (r.left >> 3) + 1;
    std::vector<uint8_t> maskBytes;
    if (src && format == PixelFormat::Mono1) maskBytes.resize(size_t(maskCount));
    const int32_t sx = r.left + offX;

    for (int32_t i = 0; i < r.Height(); ++i) {
        const int32_t y = bottomUp ? r.bottom - 1 - i : r.top + i;
        const int32_t sy = y + offY;
        uint8_t* row = dst.Row(y);
        if (format == PixelFormat::Bgrx32) {
            uint8_t* out = row + size_t(r.left) * 4;
            const uint8_t* from = nullptr;
            if (colourPair) {
                from = src->Row(sy) + size_t(sx) * 4;
                if (rop == SRCCOPY) {
                    std::memmove(out, from, size_t(w) * 4);
                    continue;
                }
                if (src == &dst) {
                    std::memcpy(values.data(), from, size_t(w) * 4);
                    from = reinterpret_cast<const uint8_t*>(values.data());
                }
            } else if (src) {
                ReadSourceRow(*src, sx, sy, w, *convert, values.data());
                from = reinterpret_cast<const uint8_t*>(values.data());
            }
            ColourRowOp(out, w, from, rop, pattern);
        } else if (format == PixelFormat::Indexed8) {
            if (src) ReadSourceRow(*src, sx, sy, w, *convert, values.data());
            IndexRowOp(row + r.left, w, src ? values.data() : nullptr, rop, pattern);
        } else {
            const uint8_t* s = nullptr;
            if (maskPair) {
                AlignMaskBytes(src->Row(sy), src->Stride(), int64_t(offX), r.left >> 3, maskCount,
                               maskBytes.data());
                s = maskBytes.data();
            } else if (src) {
                ReadSourceRow(*src, sx, sy, w, *convert, values.data());
                PackMaskBytes(values.data(), w, r.left & 7, maskCount, maskBytes.data());
                s = maskBytes.data();
            }
            MaskRowOp(row, r.left, w, s, rop, (pattern & 1) != 0);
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

// The bits of mask byte q that lie in the block [left, left + w), set.
inline uint32_t BlockBitsOfByte(int32_t q, int32_t left, int32_t w) {
    const int32_t from = std::max(left, q * 8) - q * 8, to = std::min(left + w, q * 8 + 8) - q * 8;
    return (0xFFu >> from) & (0xFF00u >> to);
}

// Destination mask bits [left, left + w) ANDed with source bits [srcLeft, srcLeft + w);
// each row holds at least those bits (dstBytes and srcBytes are the rows' sizes).
// A destination byte at either end takes the source bits under it with the bits
// outside the block read as 1; the bytes between go eight at a time from one
// big-endian source word and the byte after it.
void AndMaskRow(uint8_t* dst, int32_t dstBytes, int32_t left, int32_t w, const uint8_t* src, int32_t srcBytes,
                int32_t srcLeft) {
    const int64_t shift = int64_t(srcLeft) - left;  // source bit = destination bit + shift
    const int32_t first = left >> 3, last = (left + w - 1) >> 3;
    auto sourceByte = [&](int64_t i) -> uint32_t { return i >= 0 && i < srcBytes ? src[i] : 0xFFu; };
    // The eight source bits under destination byte q, bits outside the block set.
    auto under = [&](int32_t q) {
        const int64_t bit = int64_t(q) * 8 + shift;
        const int64_t i = bit >> 3;
        const int o = int(bit & 7);
        uint32_t v = o ? ((sourceByte(i) << o) | (sourceByte(i + 1) >> (8 - o))) & 0xFFu : sourceByte(i);
        return uint8_t(v | ~BlockBitsOfByte(q, left, w));
    };
    dst[first] &= under(first);
    if (last == first) return;
    int32_t q = first + 1;
    const int o = int((int64_t(q) * 8 + shift) & 7);
    for (; q + 8 <= last && q + 8 <= dstBytes; q += 8) {
        const int64_t p = (int64_t(q) * 8 + shift) >> 3;
        if (p + 9 > srcBytes) break;
        uint64_t word, d;
        std::memcpy(&word, src + p, 8);
        word = __builtin_bswap64(word) << o;
        if (o) word |= uint64_t(src[p + 8]) >> (8 - o);
        std::memcpy(&d, dst + q, 8);
        d &= __builtin_bswap64(word);
        std::memcpy(dst + q, &d, 8);
    }
    for (; q <= last; ++q) dst[q] &= under(q);
}

// 32 bytes at once: one vector where the machine has 256-bit vectors.
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// AndMaskRow over the rows [top, bottom) of a block, the source rows `offY` below.
// Every row of the block takes its source bits from the same place in its row: the
// destination's byte q from the source bytes q + byteShift and the one after,
// shifted by bitShift. Where 32 bytes at a time of both rows lie inside their
// bitmaps, a row goes 32 destination bytes a step; bits outside the block keep
// their value through a mask of set bits worked out once (so the source bits under
// them, which may lie in a neighbouring row, do not matter). Other rows take
// AndMaskRow.
TALELOOM_VECTOR_CLONES
void AndMaskBlock(Bitmap& dst, int32_t top, int32_t bottom, int32_t left, int32_t w, const Bitmap& src,
                  int32_t offY, int32_t srcLeft) {
    if (w <= 0 || top >= bottom) return;
    const int64_t shift = int64_t(srcLeft) - left;
    const int64_t byteShift = shift >> 3;
    const int bitShift = int(shift & 7);
    const int32_t first = left >> 3, last = std::min((left + w - 1) >> 3, dst.Stride() - 1);
    const int32_t chunks = (last - first + 32) / 32;
    // Per destination byte from `first` on: the bits outside the block, set.
    std::vector<uint8_t> outside(size_t(chunks) * 32, 0xFF);
    for (int32_t q = first; q <= last; ++q)
        outside[size_t(q - first)] = uint8_t(~BlockBitsOfByte(q, left, w));
    const int64_t srcBytes = int64_t(src.Stride()) * src.Height();
    const int64_t dstBytes = int64_t(dst.Stride()) * dst.Height();
    const int64_t span = int64_t(chunks) * 32;
    for (int32_t y = top; y < bottom; ++y) {
        // Offsets into the bitmaps, so that nothing points outside them.
        const int64_t fromAt = int64_t(y + offY) * src.Stride() + first + byteShift;
        const int64_t outAt = int64_t(y) * dst.Stride() + first;
        if (fromAt < 0 || fromAt + span + 1 > srcBytes || outAt + span > dstBytes) {
            AndMaskRow(dst.Row(y), dst.Stride(), left, w, src.Row(y + offY), src.Stride(), srcLeft);
            continue;
        }
        const uint8_t* from = src.Row(0) + fromAt;
        uint8_t* out = dst.Row(0) + outAt;
        for (int32_t k = 0; k < chunks; ++k) {
            Bytes32 a, d, keep;
            std::memcpy(&a, from + k * 32, 32);
            if (bitShift) {
                Bytes32 b;
                std::memcpy(&b, from + k * 32 + 1, 32);
                a = (a << bitShift) | (b >> (8 - bitShift));
            }
            std::memcpy(&keep, outside.data() + k * 32, 32);
            std::memcpy(&d, out + k * 32, 32);
            d &= a | keep;
            std::memcpy(out + k * 32, &d, 32);
        }
    }
}

// A masked copy's block after clipping: the destination rectangle `area`, the source
// at the offset, the destination values kept under a mask bit 0 and 1, and the
// destination's mask to AND the source mask into (or null).
struct MaskedRows {
    Bitmap& dst;
    const Bitmap& colour;
    const Bitmap& mask;
    Bitmap* maskOut;
    RECT area;
    int32_t offX, offY;
    uint32_t keep0, keep1;
};

// The rows of a masked copy: a mask bit picks what of the destination stays, the
// colour is ORed in; eight pixels per whole mask byte.
TALELOOM_VECTOR_CLONES
void PaintMaskedRows(const MaskedRows& job) {
    const RECT& area = job.area;
    const int32_t width = area.Width();
    const uint32_t low0 = job.keep0 & 0x00FFFFFFu, low1 = job.keep1 & 0x00FFFFFFu;
    const Pixels8 colourBits = Pixels8{} + 0x00FFFFFFu, k0 = Pixels8{} + low0, flip = k0 ^ (Pixels8{} + low1);
    // One pixel at either end of a row.
    auto paintOne = [&](uint8_t* out, const uint8_t* from, uint32_t bit) {
        uint32_t d, v;
        std::memcpy(&d, out, 4);
        std::memcpy(&v, from, 4);
        const uint32_t result = ((d & (bit ? job.keep1 : job.keep0)) | v) & 0x00FFFFFFu;
        std::memcpy(out, &result, 4);
    };
    const int32_t mx = area.left + job.offX;  // the mask bit under the block's first pixel
    // The destination's mask first: its rows lie close together, so they stream in
    // while the colour rows would push them out of the cache between two rows.
    if (job.maskOut)
        AndMaskBlock(*job.maskOut, area.top, area.bottom, area.left, width, job.mask, job.offY, mx);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* bits = job.mask.Row(y + job.offY);
        uint8_t* out = job.dst.Row(y) + size_t(area.left) * 4;
        const uint8_t* from = job.colour.Row(y + job.offY) + size_t(mx) * 4;
        int32_t x = 0;
        for (; x < width && ((mx + x) & 7) != 0; ++x)
            paintOne(out + size_t(x) * 4, from + size_t(x) * 4, MaskBit(bits, mx + x));
        // Whole mask bytes. (Vectors move through memcpy: passing them to helper
        // functions would tie their calling convention to the instruction set.)
        for (const uint8_t* maskByte = bits + ((mx + x) >> 3); x + 8 <= width; x += 8, ++maskByte) {
            Pixels8 v, d, select;
            std::memcpy(&v, from + size_t(x) * 4, sizeof v);
            std::memcpy(&d, out + size_t(x) * 4, sizeof d);
            std::memcpy(&select, kMaskExpand.select[*maskByte], sizeof select);
            v = (v & colourBits) | (d & (k0 ^ (flip & select)));
            std::memcpy(out + size_t(x) * 4, &v, sizeof v);
        }
        for (; x < width; ++x) paintOne(out + size_t(x) * 4, from + size_t(x) * 4, MaskBit(bits, mx + x));
    }
}

}  // namespace

bool MaskedPaint(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& colour,
                 const Bitmap& mask, int32_t sx, int32_t sy, const ClipRegion* clip, Bitmap* maskOut) {
    const bool fused = dst.Format() == PixelFormat::Bgrx32 && colour.Format() == PixelFormat::Bgrx32 &&
                       mask.Format() == PixelFormat::Mono1 && colour.Width() == mask.Width() &&
                       colour.Height() == mask.Height() && &dst != &colour && !clip;
    // The destination's mask goes along in the same rows when it lies exactly under it.
    const bool maskAlong = fused && maskOut && maskOut->Format() == PixelFormat::Mono1 && maskOut != &mask &&
                           maskOut->Width() == dst.Width() && maskOut->Height() == dst.Height();
    if (maskOut && !maskAlong) BitBlt(*maskOut, dx, dy, w, h, &mask, sx, sy, SRCAND, 0, clip);
    if (!fused) {
        const bool cleared = BitBlt(dst, dx, dy, w, h, &mask, sx, sy, SRCAND, 0, clip);
        const bool painted = BitBlt(dst, dx, dy, w, h, &colour, sx, sy, SRCPAINT, 0, clip);
        return cleared || painted;
    }
    if (w <= 0 || h <= 0) return false;
    const RECT area = ClipTransfer(dst, dx, dy, w, h, &colour, sx, sy);
    if (area.IsEmpty()) return false;
    const int32_t offX = sx - dx, offY = sy - dy;
    ValueConverter convert(mask, dst);
    const uint32_t keep0 = convert(0), keep1 = convert(1);
    PaintMaskedRows(
        MaskedRows{dst, colour, mask, maskAlong ? maskOut : nullptr, area, offX, offY, keep0, keep1});
    return true;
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
