/*
 * Holds a picture as a colour bitmap with two optional companions: a one-bit mask whose set bits
 * mean transparent, and a plane of one alpha byte per pixel. Black is the transparent colour, so
 * fills and stretches set the mask from the colour they leave. The Create calls and AttachView
 * empty the surface first and then set bitsPerPixel, which the fills and the alpha blend test
 * before they write pixels. Copies between surfaces pass through ClipRects, which cuts source and
 * destination together before pixels move. A stretch rebuilds the mask through MakeMaskBitmap
 * instead.
 */
#include "graphics/Surface.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

using plat::Bitmap;
using plat::COLORREF;
using plat::POINT;
using plat::RECT;

namespace {

bool IsBlack(uint8_t r, uint8_t g, uint8_t b) { return (r | g | b) == 0; }

RECT Normalised(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

}  // namespace

CSurface::CSurface() = default;

CSurface::~CSurface() { Destroy(); }

// Brings the surface back to its empty state, alpha plane included, so AllocAlpha has to come
// after the Create call and not before.
void CSurface::Destroy() {
    alphaPlane.reset();
    alphaSize = 0;
    colourBitmap.Destroy();
    maskBitmap.Destroy();
    bitsPerPixel = 0;
    noMask = 0;
}

bool CSurface::CreateMaskPlane(int32_t width, int32_t height) { return maskBitmap.CreateMask(width, height); }

bool CSurface::Create32(int32_t width, int32_t height, bool maskless) {
    Destroy();
    // If the mask fails after the colour bitmap was made, both go, so a failed call leaves an
    // empty surface and not a colour bitmap without its mask.
    if (!colourBitmap.Create32(width, height) || (!maskless && !CreateMaskPlane(width, height))) {
        Destroy();
        return false;
    }
    bitsPerPixel = 32;
    noMask = maskless ? 1 : 0;
    return true;
}

// Only the mask is written here, as transparent everywhere; the colour bitmap stays as Create32
// leaves it. A maskless surface has no mask to fill and passes straight through.
bool CSurface::CreateBlack32(int32_t width, int32_t height, bool maskless) {
    if (!Create32(width, height, maskless)) return false;
    FillMaskRect(colourBitmap.Bounds(), true);
    return true;
}

// `pixels` must not be this surface's own colour bitmap, since Destroy runs before it is read. No
// mask is made, so the surface counts as maskless.
bool CSurface::AttachView(plat::Bitmap& pixels) {
    Destroy();
    if (pixels.Format() != plat::PixelFormat::Bgrx32 ||
        !colourBitmap.Attach32(pixels.Width(), pixels.Height(), pixels.Stride(), pixels.Bits()))
        return false;
    bitsPerPixel = 32;
    noMask = 1;
    return true;
}

bool CSurface::Create8(int32_t width, int32_t height, const plat::RGBQUAD* palette) {
    Destroy();
    if (!colourBitmap.Create8(width, height, palette) || !CreateMaskPlane(width, height)) {
        Destroy();
        return false;
    }
    bitsPerPixel = 8;
    return true;
}

bool CSurface::AllocAlpha(int32_t width, int32_t height, bool zeroFill) {
    alphaPlane.reset();
    alphaSize = 0;
    if (width <= 0 || height <= 0 || width > plat::kMaxBitmapSide || height > plat::kMaxBitmapSide)
        return false;
    const int64_t size = int64_t(width) * height;
    // Always cleared: a plane the caller fills later must not hold stale bytes meanwhile.
    alphaPlane.reset(new (std::nothrow) uint8_t[size_t(size)]());
    if (!alphaPlane) return false;
    (void)zeroFill;
    alphaSize = size;
    return true;
}

CSurfaceSize CSurface::GetSize() const { return CSurfaceSize{colourBitmap.Width(), colourBitmap.Height()}; }

// The plane must hold at least a byte for each pixel of the colour bitmap, because the blend and
// the copy step through it by the bitmap's width.
bool CSurface::HasAlphaPlane() const {
    return alphaPlane && alphaSize >= int64_t(colourBitmap.Width()) * colourBitmap.Height();
}

bool CSurface::IsMaskTransparent(int32_t x, int32_t y) const {
    if (!maskBitmap.IsCreated() || !maskBitmap.Bounds().Contains(x, y)) return false;
    return maskBitmap.GetPixelValue(x, y) != 0;
}

void CSurface::FillMaskRect(const RECT& rect, bool transparent) {
    if (!maskBitmap.IsCreated()) return;
    // BLACKNESS clears the bits to 0, opaque. The XOR with white that may follow turns those zeros
    // to 1, transparent, which works only because they were cleared first.
    plat::BitBlt(maskBitmap, rect.left, rect.top, rect.Width(), rect.Height(), nullptr, 0, 0,
                 plat::BLACKNESS);
    if (transparent)
        plat::BitBlt(maskBitmap, rect.left, rect.top, rect.Width(), rect.Height(), nullptr, 0, 0,
                     plat::PATINVERT, plat::Rgb(255, 255, 255));
}

// Writes four bytes a pixel with no clipping of its own: callers pass a rectangle inside a 32-bit
// surface.
void CSurface::FillColourRect(const RECT& rect, COLORREF colour) {
    // What a solid fill leaves (BLACKNESS, then PATINVERT of the colour): the colour's
    // pixel value, the fourth byte 0, written in one pass.
    const uint32_t pixel = colourBitmap.ColorToPixel(colour) & 0x00FFFFFF;
    const int32_t w = rect.Width();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = colourBitmap.Row(y) + size_t(rect.left) * 4;
        if (pixel == 0) {
            std::memset(row, 0, size_t(w) * 4);
            continue;
        }
        for (int32_t x = 0; x < w; ++x) std::memcpy(row + size_t(x) * 4, &pixel, 4);
    }
}

void CSurface::Fill(uint8_t r, uint8_t g, uint8_t b) {
    if (bitsPerPixel != 32) return;
    const RECT all = colourBitmap.Bounds();
    FillColourRect(all, plat::Rgb(r, g, b));
    FillMaskRect(all, IsBlack(r, g, b));
    // A maskless surface carries its transparency in the alpha plane: 0 lets black vanish in a
    // later blend, 255 makes another colour cover.
    if (noMask && HasAlphaPlane())
        std::memset(alphaPlane.get(), IsBlack(r, g, b) ? 0 : 255, size_t(alphaSize));
}

void CSurface::FillRect(const RECT& rect, COLORREF colour) {
    if (bitsPerPixel != 32) return;
    POINT at{rect.left, rect.top};
    RECT area = rect;
    // With the surface as its own source, ClipRects cuts the rectangle to the surface: left -10
    // and right 20 become 0 and 20, with at.x 0.
    if (!ClipRects(&at, this, &area)) return;
    const RECT target{at.x, at.y, at.x + area.Width(), at.y + area.Height()};
    FillColourRect(target, colour & 0x00FFFFFF);
    FillMaskRect(target, IsBlack(plat::GetRValue(colour), plat::GetGValue(colour), plat::GetBValue(colour)));
}

void CSurface::FillRectRGB(const RECT& rect, uint8_t r, uint8_t g, uint8_t b) {
    FillRect(rect, plat::Rgb(r, g, b));
}

// PATINVERT XORs the colour into what is there instead of replacing it, so a pixel equal to the
// colour turns black. The result depends on the old pixels, and the mask is therefore rebuilt from
// what they have become.
void CSurface::FillRectRemask(const RECT& rect, uint8_t r, uint8_t g, uint8_t b) {
    if (bitsPerPixel != 32) return;
    POINT at{rect.left, rect.top};
    RECT area = rect;
    if (!ClipRects(&at, this, &area)) return;
    plat::BitBlt(colourBitmap, at.x, at.y, area.Width(), area.Height(), nullptr, 0, 0, plat::PATINVERT,
                 plat::Rgb(r, g, b));
    RebuildMask(RECT{at.x, at.y, at.x + area.Width(), at.y + area.Height()});
}

// Without a mask MakeMaskBitmap refuses and nothing is changed. The area is cut to the surface
// first, so no pixel from outside is counted as black here.
void CSurface::RebuildMask(const RECT& rect) {
    const RECT area = plat::IntersectRects(Normalised(rect), colourBitmap.Bounds());
    if (area.IsEmpty()) return;
    Bitmap fresh;
    if (!MakeMaskBitmap(area.left, area.top, area.right, area.bottom, &fresh)) return;
    plat::BitBlt(maskBitmap, area.left, area.top, area.Width(), area.Height(), &fresh, 0, 0, plat::SRCCOPY);
}

// Cuts a copy to both surfaces, changing `dst` and `srcRect` in place: columns -10..50 meant for x
// = 5 become 0..50 at x = 15, and on a destination 40 wide 0..25 remain. False means nothing is
// left to draw.
bool CSurface::ClipRects(POINT* dst, const CSurface* src, RECT* srcRect) const {
    if (!dst || !src || !srcRect) return false;
    const RECT s = Normalised(*srcRect);
    // 64 bits: the corners come from scenarios and picture files.
    int64_t left = s.left, top = s.top, right = s.right, bottom = s.bottom;
    int64_t dx = dst->x, dy = dst->y;
    // Cut to the source; what is cut from its left or top moves the destination.
    if (left < 0) dx -= left, left = 0;
    if (top < 0) dy -= top, top = 0;
    right = std::min<int64_t>(right, src->colourBitmap.Width());
    bottom = std::min<int64_t>(bottom, src->colourBitmap.Height());
    // Cut the destination rectangle to this surface; the same cut moves the source.
    int64_t dLeft = std::max<int64_t>(dx, 0), dTop = std::max<int64_t>(dy, 0);
    int64_t dRight = std::min<int64_t>(dx + (right - left), colourBitmap.Width());
    int64_t dBottom = std::min<int64_t>(dy + (bottom - top), colourBitmap.Height());
    // A source part 0..50 drawn at x = -5 has dLeft 0, so left moves on to 5 and 45 columns
    // remain.
    left += dLeft - dx;
    top += dTop - dy;
    const int64_t width = std::min(right - left, dRight - dLeft);
    const int64_t height = std::min(bottom - top, dBottom - dTop);
    // The corner may lie beyond 32 bits here, so it is clamped before it is stored; the source
    // rectangle becomes empty.
    if (width <= 0 || height <= 0) {
        *dst = POINT{int32_t(std::clamp<int64_t>(dLeft, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(dTop, INT32_MIN, INT32_MAX))};
        *srcRect = RECT{};
        return false;
    }
    *dst = POINT{int32_t(dLeft), int32_t(dTop)};
    *srcRect = RECT{int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)};
    return true;
}

// Black is copied like any colour. The mask follows only if both surfaces have one; otherwise a
// mask in the destination keeps its old bits. The rectangle handed out is the clipped one, empty
// when nothing was copied.
RECT* CSurface::Copy(RECT* outRect, POINT dst, const CSurface* src, const RECT* srcRect) {
    RECT written{};
    RECT area = srcRect ? *srcRect : RECT{};
    if (src && srcRect && colourBitmap.IsCreated() && src->colourBitmap.IsCreated() &&
        ClipRects(&dst, src, &area)) {
        plat::BitBlt(colourBitmap, dst.x, dst.y, area.Width(), area.Height(), &src->colourBitmap, area.left,
                     area.top, plat::SRCCOPY);
        if (src->maskBitmap.IsCreated() && maskBitmap.IsCreated())
            plat::BitBlt(maskBitmap, dst.x, dst.y, area.Width(), area.Height(), &src->maskBitmap, area.left,
                         area.top, plat::SRCCOPY);
        written = RECT{dst.x, dst.y, dst.x + area.Width(), dst.y + area.Height()};
    }
    if (outRect) *outRect = written;
    return outRect;
}

// A mask decides before an alpha plane does, and a source with neither is copied whole, black
// included.
RECT* CSurface::CopyTransparent(RECT* outRect, POINT dst, const CSurface* src, const RECT* srcRect) {
    RECT written{};
    RECT area = srcRect ? *srcRect : RECT{};
    if (src && srcRect && colourBitmap.IsCreated() && src->colourBitmap.IsCreated() &&
        ClipRects(&dst, src, &area)) {
        const int32_t w = area.Width(), h = area.Height();
        if (src->maskBitmap.IsCreated()) {
            // The mask clears the covered pixels, the colour is ORed in: black must be
            // transparent in the source.
            plat::MaskedPaint(colourBitmap, dst.x, dst.y, w, h, src->colourBitmap, src->maskBitmap, area.left,
                              area.top, nullptr, maskBitmap.IsCreated() ? &maskBitmap : nullptr);
        } else if (src->HasAlphaPlane()) {
            AlphaBlendFrom(dst.x, dst.y, w, h, src, area.left, area.top);
        } else {
            plat::BitBlt(colourBitmap, dst.x, dst.y, w, h, &src->colourBitmap, area.left, area.top,
                         plat::SRCCOPY);
        }
        written = RECT{dst.x, dst.y, dst.x + w, dst.y + h};
    }
    if (outRect) *outRect = written;
    return outRect;
}

void CSurface::CopyWithAlpha(POINT dst, const CSurface* src, const RECT* srcRect) {
    RECT written;
    Copy(&written, dst, src, srcRect);
    // The alpha bytes follow only between two maskless surfaces that both have a plane.
    if (written.IsEmpty() || !noMask || !src->noMask || !HasAlphaPlane() || !src->HasAlphaPlane()) return;
    // Copy clipped its own copies of the arguments, so the same cut is made again here for the
    // alpha bytes. A non-empty `written` has already shown that src and srcRect are not null.
    RECT area = *srcRect;
    ClipRects(&dst, src, &area);
    const int32_t srcWidth = src->colourBitmap.Width(), dstWidth = colourBitmap.Width();
    for (int32_t row = 0; row < area.Height(); ++row)
        std::memmove(alphaPlane.get() + int64_t(dst.y + row) * dstWidth + dst.x,
                     src->alphaPlane.get() + int64_t(area.top + row) * srcWidth + area.left,
                     size_t(area.Width()));
}

void CSurface::AlphaBlendFrom(int32_t dx, int32_t dy, int32_t width, int32_t height, const CSurface* src,
                              int32_t sx, int32_t sy) {
    if (!src || bitsPerPixel != 32 || src->bitsPerPixel != 32 || !src->HasAlphaPlane() || width <= 0 ||
        height <= 0)
        return;
    POINT at{dx, dy};
    RECT area{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + width, INT32_MAX)),
              int32_t(std::min<int64_t>(int64_t(sy) + height, INT32_MAX))};
    if (!ClipRects(&at, src, &area)) return;
    const int32_t srcWidth = src->colourBitmap.Width();
    for (int32_t row = 0; row < area.Height(); ++row) {
        const uint8_t* alpha = src->alphaPlane.get() + int64_t(area.top + row) * srcWidth + area.left;
        const uint8_t* s = src->colourBitmap.Row(area.top + row) + size_t(area.left) * 4;
        uint8_t* d = colourBitmap.Row(at.y + row) + size_t(at.x) * 4;
        const int32_t w = area.Width();
        for (int32_t x = 0; x < w; ++x) {
            // Text layers are mostly clear: eight clear alpha bytes are passed at once.
            if (x + 8 <= w) {
                uint64_t run;
                std::memcpy(&run, alpha + x, 8);
                if (run == 0) {
                    x += 7;
                    continue;
                }
            }
            // An alpha of 255 still leaves 1/256 of the old pixel: 200 over 100 gives (200 * 255 +
            // 100) >> 8 = 199. An alpha of 0 would leave the pixel as it is, so it is skipped.
            const uint32_t a = alpha[x];
            if (a == 0) continue;
            uint32_t sp, dp;
            std::memcpy(&sp, s + size_t(x) * 4, 4);
            std::memcpy(&dp, d + size_t(x) * 4, 4);
            // Each channel is (s a + d (256 - a)) >> 8. Red and blue share one multiply:
            // neither sum reaches 2^16, so the lanes never carry into each other.
            const uint32_t na = 256 - a;
            const uint32_t rb = (((sp & 0xFF00FFu) * a + (dp & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
            const uint32_t g = (((sp & 0xFF00u) * a + (dp & 0xFF00u) * na) >> 8) & 0xFF00u;
            // The destination keeps its own fourth byte; the source's is dropped.
            const uint32_t out = (dp & 0xFF000000u) | rb | g;
            std::memcpy(d + size_t(x) * 4, &out, 4);
        }
    }
}

void CSurface::StretchFrom(const CSurface* src, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                           int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
    if (!src || !colourBitmap.IsCreated() || !src->colourBitmap.IsCreated()) return;
    // 64 bits, because the difference of two 32-bit corners can overflow. The sign is kept for
    // StretchBlt: dx1 below dx0 gives a negative width, and RebuildMask sorts the corners itself.
    const int64_t dw = int64_t(dx1) - dx0, dh = int64_t(dy1) - dy0;
    const int64_t sw = int64_t(sx1) - sx0, sh = int64_t(sy1) - sy0;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 ||
        std::max({std::abs(dw), std::abs(dh), std::abs(sw), std::abs(sh)}) > int64_t(INT32_MAX))
        return;
    plat::StretchBlt(colourBitmap, dx0, dy0, int32_t(dw), int32_t(dh), src->colourBitmap, sx0, sy0,
                     int32_t(sw), int32_t(sh), plat::SRCCOPY, plat::HALFTONE);
    // HALFTONE mixes neighbouring colours, so the source's mask would no longer fit; transparent
    // is whatever came out black.
    RebuildMask(RECT{dx0, dy0, dx1, dy1});
}

bool CSurface::MakeMaskBitmap(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Bitmap* out) const {
    if (!out || !maskBitmap.IsCreated() || !colourBitmap.IsCreated()) return false;
    const int64_t width = int64_t(x1) - x0, height = int64_t(y1) - y0;
    if (width <= 0 || height <= 0 || width > plat::kMaxBitmapSide || height > plat::kMaxBitmapSide)
        return false;
    if (!out->CreateMask(int32_t(width), int32_t(height))) return false;
    // Pixels outside the surface count as black. The part inside is found once:
    // columns [inFrom, inTo) of the new bitmap on rows that lie inside.
    const int64_t inFrom = std::clamp<int64_t>(-int64_t(x0), 0, width);
    // With x0 = -5, 20 columns and a surface 10 wide, columns 5 to 15 lie inside. If the range
    // lies wholly outside, inTo equals inFrom and each pixel is marked.
    const int64_t inTo = std::clamp<int64_t>(int64_t(colourBitmap.Width()) - x0, inFrom, width);
    const bool indexed = colourBitmap.Format() == plat::PixelFormat::Indexed8;
    bool blackEntry[256];
    std::fill(std::begin(blackEntry), std::end(blackEntry), true);  // beyond the table reads black
    for (int i = 0; indexed && i < colourBitmap.PaletteSize() && i < 256; ++i) {
        const plat::RGBQUAD& q = colourBitmap.Palette()[i];
        blackEntry[i] = IsBlack(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Bits run from the highest down: x = 10 sets 0x20 in byte 1. Bits are only ever set here, so
    // CreateMask has to deliver cleared rows.
    auto mark = [](uint8_t* row, int64_t x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); };
    for (int64_t y = 0; y < height; ++y) {
        const int64_t sy = y0 + y;
        uint8_t* row = out->Row(int32_t(y));
        if (sy < 0 || sy >= colourBitmap.Height() || inFrom == inTo) {
            for (int64_t x = 0; x < width; ++x) mark(row, x);
            continue;
        }
        for (int64_t x = 0; x < inFrom; ++x) mark(row, x);
        const uint8_t* from = colourBitmap.Row(int32_t(sy)) + (x0 + inFrom) * (indexed ? 1 : 4);
        for (int64_t x = inFrom; x < inTo; ++x, from += indexed ? 1 : 4) {
            uint32_t v;
            if (indexed) {
                v = blackEntry[*from] ? 0 : 1;
            } else {
                std::memcpy(&v, from, 4);
                // The fourth byte is left out, so a pixel with a value there still counts as
                // black.
                v &= 0x00FFFFFF;
            }
            if (v == 0) mark(row, x);
        }
        for (int64_t x = inTo; x < width; ++x) mark(row, x);
    }
    return true;
}

void CSurface::BltToDC(plat::DC* dc, const RECT* srcRect, POINT dst) const {
    if (!dc || !srcRect || !colourBitmap.IsCreated()) return;
    const RECT r = Normalised(*srcRect);
    dc->BitBlt(dst.x, dst.y, r.Width(), r.Height(), &colourBitmap, r.left, r.top, plat::SRCCOPY);
}

void CSurface::MaskedBltToDC(plat::DC* dc, const RECT* srcRect, POINT dst) const {
    if (!dc || !srcRect || !colourBitmap.IsCreated()) return;
    const RECT r = Normalised(*srcRect);
    // Without a mask the surface counts as wholly opaque: a plain copy.
    if (!maskBitmap.IsCreated()) return BltToDC(dc, srcRect, dst);
    // The paint goes straight to the target bitmap and not through the DC, so the clip region has
    // to be handed over with it.
    if (dc->Target())
        plat::MaskedPaint(*dc->Target(), dst.x, dst.y, r.Width(), r.Height(), colourBitmap, maskBitmap,
                          r.left, r.top, dc->GetClipRegion());
}

// Half of `size` per byte, so a two-byte character is as wide as `size`: 2 bytes at 24 give 24.
// The text itself is not looked at, and halves are dropped: 3 bytes at 15 give 22.
int32_t CharAdvance(plat::DC* /*dc*/, const char* /*text*/, int32_t byteCount, int32_t size) {
    return byteCount * size / 2;
}
