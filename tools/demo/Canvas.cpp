/*
 * Rasterises shapes and text in software onto one BGRA image. The shape methods and DrawText work
 * out how much of each pixel they cover and pass that to Blend, which clips to the picture and
 * mixes both colour and alpha. Fill and VerticalGradient bypass Blend and overwrite pixels, alpha
 * included, so they belong before other drawing. BlackOutsideCoverage reads the alpha gathered by
 * all earlier calls and so belongs last.
 */
#include "tools/demo/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/TextCodec.h"

namespace tldemo {
namespace {

// Rounds to nearest instead of truncating: 10 to 20 at t = 0.25 is 12.5 and gives 13. It relies on
// t lying in 0..1, since a result outside 0..255 would wrap in the narrowing.
uint8_t Lerp(uint8_t a, uint8_t b, double t) { return uint8_t(std::lround(a + (double(b) - a) * t)); }

// The game's default face, as its scenarios name it.
const char* const kGothicUtf8 = "ＭＳ ゴシック";

}  // namespace

Rgba Mix(Rgba a, Rgba b, double t) {
    // This clamp is what keeps Lerp's results within a byte.
    t = std::clamp(t, 0.0, 1.0);
    return Rgba{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

void Canvas::Blend(int32_t x, int32_t y, Rgba c, double coverage) {
    // Clipping here lets the shapes run over the picture's border without checks of their own.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    // Callers may pass raw distances as coverage, negative or far above 1; the clamp turns them
    // into none or full. Coverage 0.5 with alpha 200 gives k = 0.392, which moves a channel from
    // 100 towards 200 to 139.
    const double k = std::clamp(coverage, 0.0, 1.0) * c.a / 255.0;
    if (k <= 0) return;
    uint8_t* p = image_.At(x, y);
    p[0] = uint8_t(std::lround(p[0] + (c.b - p[0]) * k));
    p[1] = uint8_t(std::lround(p[1] + (c.g - p[1]) * k));
    p[2] = uint8_t(std::lround(p[2] + (c.r - p[2]) * k));
    // Alpha only climbs: from 0, two coats at k = 0.5 give 128 and then 192. A pixel can't be made
    // more transparent through Blend.
    p[3] = uint8_t(std::lround(p[3] + (255 - p[3]) * k));
}

void Canvas::Fill(Rgba c) {
    for (int32_t y = 0; y < image_.height; ++y)
        for (int32_t x = 0; x < image_.width; ++x) image_.Set(x, y, c.b, c.g, c.r, c.a);
}

void Canvas::VerticalGradient(int32_t top, int32_t bottom, Rgba from, Rgba to) {
    // The range is cut to the picture before the mix is worked out, so the full run from one
    // colour to the other is spread over the rows that remain.
    top = std::max(top, 0);
    bottom = std::min(bottom, image_.height);
    for (int32_t y = top; y < bottom; ++y) {
        // The bottom row is exclusive, and dividing by the height less one makes the last row
        // reach the end colour exactly: for 0..300, row 299 has t = 1. A single row takes the
        // start colour, which avoids dividing by zero.
        const Rgba c = Mix(from, to, bottom - top > 1 ? double(y - top) / (bottom - top - 1) : 0);
        for (int32_t x = 0; x < image_.width; ++x) image_.Set(x, y, c.b, c.g, c.r, c.a);
    }
}

void Canvas::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgba c) {
    for (int32_t j = std::max(y, 0); j < std::min(y + h, image_.height); ++j)
        for (int32_t i = std::max(x, 0); i < std::min(x + w, image_.width); ++i) Blend(i, j, c, 1);
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Rgba c) {
    // Both radii are divisors below, so flat ellipses draw nothing.
    if (rx <= 0 || ry <= 0) return;
    const int32_t x0 = int32_t(std::floor(cx - rx - 1)), x1 = int32_t(std::ceil(cx + rx + 1));
    const int32_t y0 = int32_t(std::floor(cy - ry - 1)), y1 = int32_t(std::ceil(cy + ry + 1));
    // The smaller radius turns the normalised distance into pixels. On a long ellipse the ends of
    // the long axis therefore blend over more than one pixel: radii 320 and 120 give about 2.7
    // there.
    const double r = std::min(rx, ry);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            // Distance to the border in pixels, roughly: the edge blends over one pixel.
            const double edge = (1 - std::sqrt(dx * dx + dy * dy)) * r;
            // For a circle of radius 10, a pixel centre 9.5 away gets coverage 1, one at 10 gets
            // 0.5, and one at 10.5 is left out.
            if (edge > -0.5) Blend(x, y, c, edge + 0.5);
        }
}

void Canvas::FillRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, double radius, Rgba c) {
    // Capping the radius at half of each side keeps the lower bounds of the clamps below from
    // passing their upper bounds, which std::clamp doesn't allow.
    radius = std::min({radius, w / 2.0, h / 2.0});
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) {
            const double px = i + 0.5, py = j + 0.5;
            // (qx, qy) is the nearest point of the inner rectangle left after taking the radius
            // off each side. Only the corners see a diagonal distance; along a straight side the
            // outermost pixel has d = radius - 0.5, so coverage is 1 and the side stays sharp.
            const double qx = std::clamp(px, x + radius, x + w - radius);
            const double qy = std::clamp(py, y + radius, y + h - radius);
            const double d = std::hypot(px - qx, py - qy);
            Blend(i, j, c, radius - d + 0.5);
        }
}

void Canvas::FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgba c) {
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        // Cross product: its sign tells on which side of the edge a to b the point lies, and it is
        // zero on the edge itself.
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const int32_t left = int32_t(std::floor(std::min({x0, x1, x2}))),
                  right = int32_t(std::ceil(std::max({x0, x1, x2})));
    const int32_t top = int32_t(std::floor(std::min({y0, y1, y2}))),
                  bottom = int32_t(std::ceil(std::max({y0, y1, y2})));
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            int inside = 0;
            for (double sy : {0.25, 0.75})
                for (double sx : {0.25, 0.75}) {
                    const double px = x + sx, py = y + sy;
                    const double a = side(x0, y0, x1, y1, px, py), b = side(x1, y1, x2, y2, px, py),
                                 d = side(x2, y2, x0, y0, px, py);
                    // Accepting all signs positive or all negative makes the order of the corners
                    // irrelevant, clockwise or not.
                    if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) ++inside;
                }
            if (inside) Blend(x, y, c, inside / 4.0);
        }
}

int32_t Canvas::TextWidth(int32_t size, const std::string& utf8) {
    // In CP932 a half-width character is one byte and a full-width one is two, so each byte takes
    // half the size: "はい" is four bytes, 40 pixels at size 20.
    return int32_t(plat::Utf8ToCp932(utf8).size()) * size / 2;
}

int32_t Canvas::DrawText(int32_t x, int32_t y, int32_t size, const std::string& utf8, Rgba colour,
                         bool bold) {
    plat::FontSpec spec;
    spec.height = size * 2;
    spec.weight = bold ? plat::FW_BOLD : plat::FW_NORMAL;
    spec.faceName = plat::Utf8ToCp932(kGothicUtf8);
    std::unique_ptr<plat::Font> font = plat::CreateFont(spec);
    if (!font) return 0;
    const std::string cp932 = plat::Utf8ToCp932(utf8);
    // Coverage at twice the size, then averaged 2 x 2 onto the picture.
    const int32_t w2 = int32_t(cp932.size()) * size + 4, h2 = size * 2 + 4;
    // In this doubled space each byte advances by the full size, hence the width; the four extra
    // pixels leave room for glyphs that reach slightly past their cell.
    std::vector<uint8_t> cover(size_t(w2) * size_t(h2), 0);
    int32_t pen = 0;
    for (size_t i = 0; i < cp932.size();) {
        const int n = plat::Cp932CharBytes(cp932.data() + i, int(cp932.size() - i));
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(cp932[i]) << 8) | uint8_t(cp932[i + 1])) : uint8_t(cp932[i]);
        const plat::Glyph& g = font->GetGlyph(plat::Cp932CharToUnicode(code));
        for (int32_t gy = 0; gy < g.height; ++gy)
            for (int32_t gx = 0; gx < g.width; ++gx) {
                // The left bearing may put part of a glyph before the pen or outside the buffer,
                // so each point is tested below. Storing 1 instead of adding keeps overlapping
                // glyphs from counting twice.
                const int32_t px = pen + g.left + gx, py = g.top + gy;
                if (px >= 0 && py >= 0 && px < w2 && py < h2 && g.Covers(gx, gy))
                    cover[size_t(py) * size_t(w2) + size_t(px)] = 1;
            }
        pen += n * size;
        i += size_t(n);
    }
    for (int32_t j = 0; j < h2 / 2; ++j)
        for (int32_t i = 0; i < w2 / 2; ++i) {
            const size_t at = size_t(2 * j) * size_t(w2) + size_t(2 * i);
            // Counts the covered points of a 2 x 2 block, so three of them blend at 0.75.
            const int sum = cover[at] + cover[at + 1] + cover[at + size_t(w2)] + cover[at + size_t(w2) + 1];
            if (sum) Blend(x + i, y + j, colour, sum / 4.0);
        }
    return int32_t(cp932.size()) * size / 2;
}

void Canvas::DrawTextCentred(int32_t cx, int32_t y, int32_t size, const std::string& utf8, Rgba colour,
                             Rgba shadow, bool bold) {
    const int32_t x = cx - TextWidth(size, utf8) / 2;
    // The shadow is drawn first so that the text covers it.
    DrawText(x + 2, y + 2, size, utf8, shadow, bold);
    DrawText(x, y, size, utf8, colour, bold);
}

void Canvas::BlackOutsideCoverage() {
    for (int32_t y = 0; y < image_.height; ++y)
        for (int32_t x = 0; x < image_.width; ++x) {
            uint8_t* p = image_.At(x, y);
            // Alpha tells an untouched pixel from one deliberately painted black. The latter gets
            // blue 1, or it would vanish in the game; alpha itself is left as it is.
            if (p[3] == 0) {
                p[0] = p[1] = p[2] = 0;
            } else if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                p[0] = 1;  // the darkest colour that still shows
            }
        }
}

}  // namespace tldemo
