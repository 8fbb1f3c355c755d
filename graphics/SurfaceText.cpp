// Text into surfaces: the plain, spaced, shadowed, supersampled and anti-aliased forms.
// The game places every character itself, one at a time, by CharAdvance.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/Surface.h"
#include "platform/TextCodec.h"

using plat::COLORREF;

namespace {

// Mask value for text of a colour: black text leaves its pixels transparent.
COLORREF MaskColourFor(COLORREF colour) { return (colour & 0x00FFFFFF) == 0 ? plat::Rgb(255, 255, 255) : 0; }

// A text context on one bitmap.
plat::DC TextDC(plat::Bitmap& target, plat::Font* font, COLORREF colour) {
    plat::DC dc(&target);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(font);
    dc.SetTextColor(colour);
    return dc;
}

void DrawChar(plat::DC& dc, int32_t x, int32_t y, const char* text, int bytes, bool supersampled) {
    if (supersampled)
        TextOutSupersampled(&dc, x, y, text, bytes);
    else
        dc.TextOut(x, y, text, bytes);
}

std::unique_ptr<plat::Font> DoubledFont(const plat::Font& font) {
    plat::FontSpec spec = font.Spec();
    spec.height *= 2;
    spec.width *= 2;
    return plat::CreateFont(spec);
}

int RoundUp4(int v) { return (v + 3) / 4 * 4; }

// The anti-aliasing canvas: rows of bits at twice the surface's resolution, `pitch`
// bytes apart. Each row has room past its width for a glyph word written whole.
struct Canvas {
    uint8_t* bits = nullptr;
    int32_t widthBits = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    uint8_t* Row(int32_t r) const { return bits + size_t(r) * size_t(pitch); }
};

struct PlacedGlyph {
    const plat::Glyph* glyph;
    int64_t x, y;  // the glyph's top-left on the doubled grid
};

// The canvas and the glyph list of the anti-aliased text, kept between calls of a
// thread so a line of text allocates nothing once they have grown.
namespace aa_scratch {
std::vector<PlacedGlyph>& Placed() {
    thread_local std::vector<PlacedGlyph> placed;
    return placed;
}
Canvas ClearedCanvas(int32_t widthBits, int32_t rows) {
    thread_local std::vector<uint8_t> store;
    Canvas c;
    c.widthBits = widthBits;
    c.rows = rows;
    c.pitch = (widthBits + 63) / 64 * 8 + 16;
    const size_t bytes = size_t(c.pitch) * size_t(rows);
    // A run of very large characters grows the canvas; an ordinary run after it lets
    // that memory go again.
    constexpr size_t kKeptBytes = size_t(256) << 10;
    if (store.size() > kKeptBytes && bytes <= kKeptBytes) std::vector<uint8_t>().swap(store);
    if (store.size() < bytes) store.resize(bytes);
    std::memset(store.data(), 0, bytes);
    c.bits = store.data();
    return c;
}
// Room for the coverage of `columns` surface pixels and 64 more, in one of three rows.
uint8_t* CoverageRow(int which, int32_t columns) {
    thread_local std::vector<uint8_t> rows[3];
    std::vector<uint8_t>& row = rows[which];
    const size_t bytes = size_t(columns) + 64;
    if (row.size() < bytes) row.resize(bytes);
    return row.data();
}
}  // namespace aa_scratch

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void OrBigEndian64(uint8_t* p, uint64_t bits) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v |= __builtin_bswap64(bits);
    std::memcpy(p, &v, 8);
}

// Sets the glyph's bits on the canvas with its top-left at (ox, oy), clipped to the
// canvas. A glyph wholly inside the canvas's width goes in 64 bits at a time.
void OrGlyph(const Canvas& canvas, const plat::Glyph& g, int64_t ox, int64_t oy) {
    const int32_t firstRow = int32_t(std::clamp<int64_t>(-oy, 0, g.height));
    const int32_t endRow = int32_t(std::clamp<int64_t>(int64_t(canvas.rows) - oy, firstRow, g.height));
    if (ox >= 0 && ox + g.width <= canvas.widthBits) {
        const int32_t firstByte = int32_t(ox >> 3);
        const int shift = int(ox & 7);
        const int32_t words = g.pitch / 8;
        const uint8_t* from = g.Row(firstRow);
        uint8_t* to = canvas.Row(int32_t(oy + firstRow)) + firstByte;
        if (words == 1 && g.width + shift <= 64) {
            // The common glyph: each row one word that stays within eight canvas bytes.
            for (int32_t gy = firstRow; gy < endRow; ++gy, from += g.pitch, to += canvas.pitch)
                OrBigEndian64(to, LoadBigEndian64(from) >> shift);
            return;
        }
        for (int32_t gy = firstRow; gy < endRow; ++gy, from += g.pitch, to += canvas.pitch)
            for (int32_t j = 0; j < words; ++j) {
                const uint64_t w = LoadBigEndian64(from + 8 * j);
                if (!w) continue;
                OrBigEndian64(to + 8 * j, w >> shift);
                if (shift) to[8 * j + 8] |= uint8_t((w << (64 - shift)) >> 56);
            }
        return;
    }
    // Reaching past either side: bit by bit, only the columns on the canvas.
    const int32_t firstCol = int32_t(std::clamp<int64_t>(-ox, 0, g.width));
    const int32_t endCol = int32_t(std::clamp<int64_t>(int64_t(canvas.widthBits) - ox, firstCol, g.width));
    for (int32_t gy = firstRow; gy < endRow; ++gy) {
        uint8_t* to = canvas.Row(int32_t(oy + gy));
        for (int32_t gx = firstCol; gx < endCol; ++gx)
            if (g.Covers(gx, gy)) {
                const int64_t c = ox + gx;
                to[c >> 3] |= uint8_t(0x80 >> (c & 7));
            }
    }
}

// The alpha of two neighbouring surface pixels from a nibble of the upper and one of
// the lower canvas row (upper nibble in the index's top four bits): the left pixel in
// the low byte. Coverage of 1..4 canvas pixels gives 128, 170, 212, 255.
struct CoverageTable {
    uint16_t alpha[256];
};
constexpr CoverageTable MakeCoverageTable() {
    constexpr uint8_t kCoverageAlpha[5] = {0, 128, 170, 212, 255};
    CoverageTable t{};
    for (int n = 0; n < 256; ++n) {
        const int upper = n >> 4, lower = n & 15;
        auto count = [](int two) { return (two & 1) + ((two >> 1) & 1); };
        const int leftCount = count(upper >> 2) + count(lower >> 2);
        const int rightCount = count(upper & 3) + count(lower & 3);
        t.alpha[n] = uint16_t(kCoverageAlpha[leftCount] | (kCoverageAlpha[rightCount] << 8));
    }
    return t;
}
constexpr CoverageTable kCoverage = MakeCoverageTable();

struct CoverageTarget {
    plat::Bitmap& colour;
    uint8_t* alpha;
    int32_t width;
};

// The alpha of surface columns 0 .. columns of one row pair of the canvas into out
// (0 where no canvas bit is set); out has room for a multiple of 64 columns.
void ReadCoverageRow(const Canvas& canvas, int32_t rowPair, int32_t columns, uint8_t* out) {
    const uint8_t* upper = canvas.Row(2 * rowPair);
    const uint8_t* lower = canvas.Row(2 * rowPair + 1);
    const int32_t canvasBytes = (2 * columns + 7) / 8;
    int32_t k = 0;
#if defined(__SSE2__)
    // Sixteen canvas bytes of each row, 64 surface columns, at a time. Each canvas
    // byte holds four pixel pairs; the pairs' bit counts of both rows are summed
    // into nibbles (pixels 0 and 2 of the byte in one sum, 1 and 3 in the other),
    // turned into alphas and put back in column order.
    const __m128i m55 = _mm_set1_epi8(0x55), m33 = _mm_set1_epi8(0x33), m0F = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi8(4), base = _mm_set1_epi8(86);
    // 0 stays 0; 1..4 bits become 128, 170, 212, 255 (86 + 42 n, and 255 for 4).
    auto toAlpha = [&](__m128i n) {
        const __m128i n2 = _mm_add_epi8(n, n), n8 = _mm_add_epi8(_mm_add_epi8(n2, n2), _mm_add_epi8(n2, n2));
        const __m128i n32 = _mm_add_epi8(_mm_add_epi8(n8, n8), _mm_add_epi8(n8, n8));
        __m128i a = _mm_add_epi8(base, _mm_add_epi8(n32, _mm_add_epi8(n8, n2)));
        a = _mm_sub_epi8(a, _mm_cmpeq_epi8(n, four));  // 254 + 1
        return _mm_andnot_si128(_mm_cmpeq_epi8(n, zero), a);
    };
    auto pairCounts = [&](__m128i b) {
        return _mm_add_epi8(_mm_and_si128(b, m55), _mm_and_si128(_mm_srli_epi16(b, 1), m55));
    };
    for (; k + 16 <= canvasBytes; k += 16) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(u, l), zero)) == 0xFFFF) {
            std::memset(out + 4 * k, 0, 64);
            continue;
        }
        const __m128i cu = pairCounts(u), cl = pairCounts(l);
        const __m128i even = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(cu, 2), m33),
                                          _mm_and_si128(_mm_srli_epi16(cl, 2), m33));
        const __m128i odd = _mm_add_epi8(_mm_and_si128(cu, m33), _mm_and_si128(cl, m33));
        const __m128i p0 = toAlpha(_mm_and_si128(_mm_srli_epi16(even, 4), m0F));
        const __m128i p2 = toAlpha(_mm_and_si128(even, m0F));
        const __m128i p1 = toAlpha(_mm_and_si128(_mm_srli_epi16(odd, 4), m0F));
        const __m128i p3 = toAlpha(_mm_and_si128(odd, m0F));
        const __m128i first = _mm_unpacklo_epi8(p0, p1), firstHigh = _mm_unpackhi_epi8(p0, p1);
        const __m128i second = _mm_unpacklo_epi8(p2, p3), secondHigh = _mm_unpackhi_epi8(p2, p3);
        __m128i* to = reinterpret_cast<__m128i*>(out + 4 * k);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(first, second));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(first, second));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(firstHigh, secondHigh));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(firstHigh, secondHigh));
    }
#endif
    for (; k < canvasBytes; ++k) {
        const uint8_t u = upper[k], l = lower[k];
        const uint32_t alpha = uint32_t(kCoverage.alpha[(u & 0xF0) | (l >> 4)]) |
                               (uint32_t(kCoverage.alpha[((u & 0x0F) << 4) | (l & 0x0F)]) << 16);
        std::memcpy(out + 4 * k, &alpha, 4);
    }
}

// Writes `count` surface pixels of row `toRow` from column `at`. A pixel with text
// coverage takes `textPixel` and the coverage as its alpha; else one with shadow
// coverage takes `shadowPixel` and 128; else it stays. Either coverage may be null.
// Sixteen columns at a time where the machine has SSE2, passing empty stretches;
// a last part shorter than sixteen too while the row has room for sixteen (the
// columns past `count` get no coverage and keep what they hold); else one at a time.
void PaintCoverage(const CoverageTarget& t, const uint8_t* text, const uint8_t* shadow, int32_t count,
                   int32_t at, int32_t toRow, uint32_t textPixel, uint32_t shadowPixel) {
    uint8_t* colourRow = t.colour.Row(toRow) + size_t(at) * 4;
    uint8_t* alphaRow = t.alpha + int64_t(toRow) * t.width + at;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), textFill = _mm_set1_epi32(int32_t(textPixel)),
                  shadowFill = _mm_set1_epi32(int32_t(shadowPixel)),
                  shadowAlpha = _mm_set1_epi8(int8_t(-128));
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // a where the mask is set, else b.
    auto pick = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    auto paint16 = [&](int32_t col, __m128i tc, __m128i sc) {
        const __m128i noText = _mm_cmpeq_epi8(tc, zero), noShadow = _mm_cmpeq_epi8(sc, zero);
        const __m128i untouched = _mm_and_si128(noText, noShadow);
        if (_mm_movemask_epi8(untouched) == 0xFFFF) return;
        __m128i* alphaAt = reinterpret_cast<__m128i*>(alphaRow + col);
        const __m128i oldAlpha = _mm_loadu_si128(alphaAt);
        _mm_storeu_si128(alphaAt, pick(noText, pick(noShadow, oldAlpha, shadowAlpha), tc));
        // The byte flags widened to one per pixel, four pixels a vector.
        auto widen = [](__m128i m, __m128i out[4]) {
            const __m128i low = _mm_unpacklo_epi8(m, m), high = _mm_unpackhi_epi8(m, m);
            out[0] = _mm_unpacklo_epi16(low, low);
            out[1] = _mm_unpackhi_epi16(low, low);
            out[2] = _mm_unpacklo_epi16(high, high);
            out[3] = _mm_unpackhi_epi16(high, high);
        };
        __m128i keepT[4], keepS[4];
        widen(noText, keepT);
        widen(noShadow, keepS);
        for (int v = 0; v < 4; ++v) {
            __m128i* to = reinterpret_cast<__m128i*>(colourRow + size_t(col + 4 * v) * 4);
            const __m128i old = _mm_loadu_si128(to);
            _mm_storeu_si128(to, pick(keepT[v], pick(keepS[v], old, shadowFill), textFill));
        }
    };
    for (; i + 16 <= count; i += 16)
        paint16(i, text ? load(text + i) : zero, shadow ? load(shadow + i) : zero);
    if (i < count && int64_t(at) + i + 16 <= t.width) {
        uint8_t textPart[16] = {}, shadowPart[16] = {};
        if (text) std::memcpy(textPart, text + i, size_t(count - i));
        if (shadow) std::memcpy(shadowPart, shadow + i, size_t(count - i));
        paint16(i, load(textPart), load(shadowPart));
        i = count;
    }
#endif
    for (; i < count; ++i) {
        if (text && text[i]) {
            std::memcpy(colourRow + size_t(i) * 4, &textPixel, 4);
            alphaRow[i] = text[i];
        } else if (shadow && shadow[i]) {
            std::memcpy(colourRow + size_t(i) * 4, &shadowPixel, 4);
            alphaRow[i] = 128;
        }
    }
}

}  // namespace

int32_t CSurface::DrawTextWalk(int32_t x, int32_t y, COLORREF colour, plat::Font* font, int32_t size,
                               const char* text, bool supersampled, int32_t spacing) {
    if (!colourBitmap.IsCreated() || !text) return 0;
    plat::DC colourDC = TextDC(colourBitmap, font, colour);
    plat::DC maskDC = TextDC(maskBitmap, font, MaskColourFor(colour));
    const int len = int(std::char_traits<char>::length(text));
    int32_t cx = x;
    for (int i = 0; i < len;) {
        const int n = plat::Cp932CharBytes(text + i, len - i);
        DrawChar(colourDC, cx, y, text + i, n, supersampled);
        if (maskBitmap.IsCreated()) DrawChar(maskDC, cx, y, text + i, n, supersampled);
        cx += CharAdvance(&colourDC, text + i, n, size) + spacing;
        i += n;
    }
    return cx - x;
}

int32_t CSurface::DrawText(int32_t x, int32_t y, COLORREF colour, plat::Font* font, int32_t size,
                           const char* text, bool supersampled) {
    return DrawTextWalk(x, y, colour, font, size, text, supersampled, 0);
}

int32_t CSurface::DrawTextRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, plat::Font* font,
                              int32_t size, const char* text, bool supersampled) {
    return DrawTextWalk(x, y, plat::Rgb(r, g, b), font, size, text, supersampled, 0);
}

int32_t CSurface::DrawTextSpaced(int32_t x, int32_t y, COLORREF colour, plat::Font* font, int32_t size,
                                 const char* text, bool supersampled, int32_t spacing) {
    return DrawTextWalk(x, y, colour, font, size, text, supersampled, spacing);
}

int32_t CSurface::DrawTextSpacedRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, plat::Font* font,
                                    int32_t size, const char* text, bool supersampled, int32_t spacing) {
    return DrawTextWalk(x, y, plat::Rgb(r, g, b), font, size, text, supersampled, spacing);
}

int32_t CSurface::DrawTextShadow(int32_t x, int32_t y, COLORREF colour, COLORREF shadowColour,
                                 plat::Font* font, int32_t size, const char* text, bool shadow) {
    if (!colourBitmap.IsCreated() || !text) return 0;
    plat::DC colourDC = TextDC(colourBitmap, font, colour);
    plat::DC maskDC = TextDC(maskBitmap, font, MaskColourFor(colour));
    const int len = int(std::char_traits<char>::length(text));
    int32_t cx = x;
    for (int i = 0; i < len;) {
        const int n = plat::Cp932CharBytes(text + i, len - i);
        if (shadow) {
            colourDC.SetTextColor(shadowColour);
            colourDC.TextOut(cx + 2, y + 1, text + i, n);
            colourDC.SetTextColor(colour);
            if (maskBitmap.IsCreated()) maskDC.TextOut(cx + 2, y + 1, text + i, n);
        }
        colourDC.TextOut(cx, y, text + i, n);
        if (maskBitmap.IsCreated()) maskDC.TextOut(cx, y, text + i, n);
        cx += CharAdvance(&colourDC, text + i, n, size);
        i += n;
    }
    return cx - x;
}

int32_t CSurface::DrawTextAA(int32_t x, int32_t y, COLORREF colour, COLORREF shadowColour, plat::Font* font,
                             int32_t size, const char* text, bool shadow) {
    if (bitsPerPixel != 32 || !HasAlphaPlane() || !text || !font) return 0;
    const int32_t width = colourBitmap.Width(), height = colourBitmap.Height();
    // The text is drawn at twice its size, each character at twice its place, on a
    // canvas that covers only the surface pixels the run's ink reaches.
    std::unique_ptr<plat::Font> doubled = DoubledFont(*font);
    if (!doubled) return 0;
    const int len = int(std::char_traits<char>::length(text));
    std::vector<PlacedGlyph>& placed = aa_scratch::Placed();
    placed.clear();
    int64_t inkLeft = INT64_MAX, inkTop = INT64_MAX, inkRight = INT64_MIN, inkBottom = INT64_MIN;
    int32_t cx = x;
    for (int i = 0; i < len;) {
        const int n = plat::Cp932CharBytes(text + i, len - i);
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(text[i]) << 8) | uint8_t(text[i + 1])) : uint8_t(text[i]);
        const plat::Glyph& g = doubled->GetGlyph(plat::Cp932CharToUnicode(code));
        if (g.width > 0 && g.height > 0) {
            const PlacedGlyph p{&g, int64_t(cx) * 2 + g.left, int64_t(y) * 2 + g.top};
            placed.push_back(p);
            inkLeft = std::min(inkLeft, p.x);
            inkTop = std::min(inkTop, p.y);
            inkRight = std::max(inkRight, p.x + g.width);
            inkBottom = std::max(inkBottom, p.y + g.height);
        }
        cx += CharAdvance(nullptr, text + i, n, size);
        i += n;
    }
    // Surface pixel p covers canvas pixels 2p and 2p + 1 in each direction.
    auto floorHalf = [](int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    const int32_t left = int32_t(std::clamp<int64_t>(floorHalf(inkLeft), 0, width));
    const int32_t top = int32_t(std::clamp<int64_t>(floorHalf(inkTop), 0, height));
    const int32_t right = int32_t(std::clamp<int64_t>(floorHalf(inkRight + 1), left, width));
    const int32_t bottom = int32_t(std::clamp<int64_t>(floorHalf(inkBottom + 1), top, height));
    if (placed.empty() || left >= right || top >= bottom) return cx - x;
    const int32_t boxWidth = right - left;
    Canvas canvas = aa_scratch::ClearedCanvas(2 * boxWidth, 2 * (bottom - top));
    for (const PlacedGlyph& p : placed)
        OrGlyph(canvas, *p.glyph, p.x - 2 * int64_t(left), p.y - 2 * int64_t(top));

    const uint32_t textPixel = colourBitmap.ColorToPixel(colour) & 0x00FFFFFF;
    const uint32_t shadowPixel = colourBitmap.ColorToPixel(shadowColour) & 0x00FFFFFF;
    // The bottom row takes no text. A text pixel covers a shadow pixel wherever both
    // fall, so the shadow goes down first, two pixels right and down, and is dropped
    // where it would fall outside the surface.
    const int32_t lastRow = std::min(bottom, height - 1);
    // Each surface row takes the text of its own canvas rows and the shadow of the
    // canvas rows two above, two pixels right; the coverage rows of the last three
    // surface rows are kept, each with two empty columns in front.
    CoverageTarget target{colourBitmap, GetAlpha(), width};
    const int32_t columns = std::min(width - left, boxWidth + (shadow ? 2 : 0));
    uint8_t* rings[3];
    for (int r = 0; r < 3; ++r) {
        rings[r] = aa_scratch::CoverageRow(r, columns + 2);
        rings[r][0] = rings[r][1] = 0;
    }
    const int32_t endRow = shadow ? std::min(lastRow + 2, height) : lastRow;
    for (int32_t py = top; py < endRow; ++py) {
        uint8_t* own = rings[(py - top) % 3];
        const uint8_t* textCoverage = nullptr;
        if (py < lastRow) {
            ReadCoverageRow(canvas, py - top, boxWidth, own + 2);
            // Columns past the box stay empty; the shadow of the row reaches into them.
            std::memset(own + 2 + boxWidth, 0, size_t(columns - boxWidth));
            textCoverage = own + 2;
        }
        const uint8_t* shadowCoverage = shadow && py - 2 >= top ? rings[(py - 2 - top) % 3] : nullptr;
        PaintCoverage(target, textCoverage, shadowCoverage, columns, left, py, textPixel, shadowPixel);
    }
    return cx - x;
}

int TextOutSupersampled(plat::DC* dc, int32_t x, int32_t y, const char* text, int32_t byteCount) {
    if (!dc || !dc->Target() || !dc->GetFont() || !text || byteCount <= 0) return -1;
    const plat::SIZE extent = dc->GetTextExtent(text, byteCount);
    const int32_t cx = RoundUp4(extent.cx), cy = RoundUp4(extent.cy);
    if (cx <= 0 || cy <= 0) return 0;
    std::unique_ptr<plat::Font> doubled = DoubledFont(*dc->GetFont());
    plat::Bitmap work;
    if (!doubled || !work.Create32(cx * 2, cy * 2)) return -1;
    std::vector<uint8_t> averaged(size_t(cx) * size_t(cy) * 4, 0);

    plat::DC workDC(&work);
    workDC.SetTextAlign(dc->GetTextAlign());
    workDC.SetTextColor(dc->GetTextColor());
    workDC.SetBkColor(dc->GetBkColor());
    workDC.SetBkMode(dc->GetBkMode());
    workDC.SetStretchBltMode(plat::COLORONCOLOR);
    workDC.StretchBlt(0, 0, cx * 2, cy * 2, *dc->Target(), x, y, cx, cy, plat::SRCCOPY);
    workDC.SelectFont(doubled.get());
    workDC.TextOut(0, 0, text, byteCount);

    for (int32_t row = 0; row < cy; ++row) {
        const uint8_t* top = work.Row(row * 2);
        const uint8_t* bottom = work.Row(row * 2 + 1);
        uint8_t* out = averaged.data() + size_t(row) * size_t(cx) * 4;
        for (int32_t col = 0; col < cx; ++col) {
            const size_t a = size_t(col) * 8, b = a + 4;
            for (int c = 0; c < 3; ++c)
                out[size_t(col) * 4 + c] =
                    uint8_t((top[a + c] + top[b + c] + bottom[a + c] + bottom[b + c]) / 4);
        }
    }
    dc->SetDIBitsToDevice(x, y, cx, cy, averaged.data(), cx * 4);
    return 0;
}
