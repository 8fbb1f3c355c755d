// Text into surfaces: the plain, spaced, shadowed, supersampled and anti-aliased forms.
// The game places every character itself, one at a time, by CharAdvance.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/Surface.h"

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
    struct Placed {
        int offset, bytes;
        int32_t x;
    };
    std::vector<Placed> placed;
    int64_t inkLeft = INT64_MAX, inkTop = INT64_MAX, inkRight = INT64_MIN, inkBottom = INT64_MIN;
    int32_t cx = x;
    for (int i = 0; i < len;) {
        const int n = plat::Cp932CharBytes(text + i, len - i);
        placed.push_back(Placed{i, n, cx});
        const plat::RECT ink = plat::TextInkBounds(*doubled, cx * 2, y * 2, text + i, n);
        if (!ink.IsEmpty()) {
            inkLeft = std::min<int64_t>(inkLeft, ink.left);
            inkTop = std::min<int64_t>(inkTop, ink.top);
            inkRight = std::max<int64_t>(inkRight, ink.right);
            inkBottom = std::max<int64_t>(inkBottom, ink.bottom);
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
    if (inkLeft >= inkRight || left >= right || top >= bottom) return cx - x;
    const int32_t boxWidth = right - left;
    plat::Bitmap work;
    if (!work.CreateMask(boxWidth * 2, (bottom - top) * 2)) return 0;
    plat::DC workDC = TextDC(work, doubled.get(), plat::Rgb(255, 255, 255));
    for (const Placed& p : placed) workDC.TextOut((p.x - left) * 2, (y - top) * 2, text + p.offset, p.bytes);

    static constexpr uint8_t kCoverageAlpha[5] = {0, 128, 170, 212, 255};
    static constexpr uint8_t kBitsSet[4] = {0, 1, 1, 2};
    const uint32_t textPixel = colourBitmap.ColorToPixel(colour) & 0x00FFFFFF;
    const uint32_t shadowPixel = colourBitmap.ColorToPixel(shadowColour) & 0x00FFFFFF;
    uint8_t* alpha = GetAlpha();
    auto put = [this, alpha, width](int32_t px, int32_t py, uint32_t pixel, uint8_t a) {
        std::memcpy(colourBitmap.Row(py) + size_t(px) * 4, &pixel, 4);
        alpha[int64_t(py) * width + px] = a;
    };
    // Each canvas byte covers four surface pixels of one row (two bits each from the
    // upper and the lower canvas row); empty stretches are passed eight bytes at a
    // time. Top to bottom, left to right: a later text pixel covers an earlier shadow
    // pixel. The bottom row takes no text.
    const int32_t canvasBytes = (2 * boxWidth + 7) / 8;
    for (int32_t py = top; py < bottom && py + 1 < height; ++py) {
        const uint8_t* upper = work.Row(2 * (py - top));
        const uint8_t* lower = work.Row(2 * (py - top) + 1);
        for (int32_t k = 0; k < canvasBytes; ++k) {
            if (k + 8 <= canvasBytes) {
                uint64_t a, b;
                std::memcpy(&a, upper + k, 8);
                std::memcpy(&b, lower + k, 8);
                if ((a | b) == 0) {
                    k += 7;
                    continue;
                }
            }
            if ((upper[k] | lower[k]) == 0) continue;
            for (int32_t q = 0; q < 4 && 4 * k + q < boxWidth; ++q) {
                const int shift = 6 - 2 * q;
                const int count = kBitsSet[(upper[k] >> shift) & 3] + kBitsSet[(lower[k] >> shift) & 3];
                if (count == 0) continue;
                const int32_t px = left + 4 * k + q;
                put(px, py, textPixel, kCoverageAlpha[count]);
                // Shadow pixels that would fall outside the surface are dropped.
                if (shadow && px + 2 < width && py + 2 < height) put(px + 2, py + 2, shadowPixel, 128);
            }
        }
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
