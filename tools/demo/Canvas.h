// A picture drawn in code for the demo game: gradients, shapes with soft edges and
// text through the engine's own fonts, on a BGRA image the picture encoders take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Font.h"
#include "tools/picenc/PicEnc.h"

namespace tldemo {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Linear mix of two colours, t in 0..1.
Rgba Mix(Rgba a, Rgba b, double t);

class Canvas {
public:
    Canvas(int32_t width, int32_t height) : image_(width, height) {}

    picenc::Image& Image() { return image_; }
    const picenc::Image& Image() const { return image_; }
    int32_t Width() const { return image_.width; }
    int32_t Height() const { return image_.height; }

    // Blends the colour over the pixel with the given coverage (0..1) times its alpha.
    // The alpha channel gathers coverage, so pictures with transparency build up.
    void Blend(int32_t x, int32_t y, Rgba colour, double coverage);
    void Fill(Rgba colour);
    void VerticalGradient(int32_t top, int32_t bottom, Rgba from, Rgba to);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgba colour);
    // Soft-edged shapes: one pixel of anti-aliasing at the border.
    void FillEllipse(double cx, double cy, double rx, double ry, Rgba colour);
    void FillRoundRect(int32_t x, int32_t y, int32_t w, int32_t h, double radius, Rgba colour);
    // A filled triangle, sampled four times per pixel.
    void FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, Rgba colour);
    // UTF-8 text with the cell's top-left at (x, y), `size` pixels high. Glyphs come
    // from the engine's font path at twice the size and are averaged down 2 x 2;
    // characters advance as the game places them (bytes x size / 2). Returns the
    // width drawn, 0 when no font can be made.
    int32_t DrawText(int32_t x, int32_t y, int32_t size, const std::string& utf8, Rgba colour,
                     bool bold = false);
    // The same centred on x, with a one-pixel shadow.
    void DrawTextCentred(int32_t cx, int32_t y, int32_t size, const std::string& utf8, Rgba colour,
                         Rgba shadow, bool bold = false);
    // Width of the text as the game places it.
    static int32_t TextWidth(int32_t size, const std::string& utf8);

    // Makes every pixel with zero alpha pure black and every other pixel not black
    // (the engine takes black as transparent in masked pictures).
    void BlackOutsideCoverage();

private:
    picenc::Image image_;
};

}  // namespace tldemo
