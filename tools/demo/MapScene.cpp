#include "tools/demo/MapScene.h"

#include <cmath>

#include "tools/demo/Canvas.h"
#include "tools/picenc/PicEnc.h"

namespace tldemo {
namespace {

constexpr int32_t kW = 640, kH = 480;
const Rgba kLabel{255, 240, 200};
const Rgba kShadow{10, 10, 30, 220};

// The river's middle line at column x, and its half width.
double RiverY(int32_t x) { return 300 + 8 * std::sin(x / 45.0); }
constexpr double kRiverHalf = 9;

// The night map: the hill on the left, the house in the middle, the lake on the
// right, the river across below them. The place boxes match the scenario's IH.
Canvas Map() {
    Canvas c(kW, kH);
    c.VerticalGradient(0, kH, Rgba{18, 24, 60}, Rgba{40, 56, 70});
    for (int32_t x = 0; x < kW; ++x)
        for (int32_t y = int32_t(RiverY(x) - kRiverHalf); y <= int32_t(RiverY(x) + kRiverHalf); ++y)
            c.Blend(x, y, Rgba{70, 130, 200}, 1.0);
    // The hill (box 60,110 - 240,270).
    c.FillEllipse(150, 225, 88, 48, Rgba{40, 90, 60});
    c.FillRect(146, 150, 8, 40, Rgba{90, 60, 40});
    c.FillEllipse(150, 140, 28, 24, Rgba{60, 130, 80});
    // The house (box 260,90 - 400,250).
    c.FillTriangle(270, 160, 330, 100, 390, 160, Rgba{150, 60, 50});
    c.FillRect(285, 160, 90, 70, Rgba{210, 190, 150});
    c.FillRect(320, 190, 20, 40, Rgba{90, 60, 40});
    c.FillRect(295, 172, 18, 16, Rgba{255, 220, 120});
    // The lake (box 420,110 - 600,270).
    c.FillEllipse(510, 200, 80, 50, Rgba{60, 110, 190});
    c.FillEllipse(490, 190, 30, 12, Rgba{140, 180, 230, 160});
    c.DrawTextCentred(150, 236, 20, "丘", kLabel, kShadow, true);
    c.DrawTextCentred(330, 236, 20, "家", kLabel, kShadow, true);
    c.DrawTextCentred(510, 246, 20, "湖", kLabel, kShadow, true);
    c.DrawTextCentred(590, 284, 16, "川", kLabel, kShadow, true);
    c.DrawTextCentred(320, 30, 24, "夜の地図", kLabel, kShadow, true);
    return c;
}

// The hit map: area 4 along the river, 0 elsewhere (area 0 is switched off).
tlpack::PackEntry HitMap() {
    picenc::Palette8 palette;
    for (int i = 0; i < 256; ++i) palette.Set(i, uint8_t(i * 40), uint8_t(i * 40), uint8_t(i * 40));
    const int32_t stride = picenc::Stride8(kW);
    picenc::Bytes indices(size_t(stride) * kH, 0);
    for (int32_t x = 0; x < kW; ++x)
        for (int32_t y = int32_t(RiverY(x) - kRiverHalf); y <= int32_t(RiverY(x) + kRiverHalf); ++y)
            indices[size_t(y) * size_t(stride) + size_t(x)] = 4;
    return {"MAPHIT.gg0", picenc::Encode256G(kW, kH, palette, indices)};
}

// The command window's frame sheet: 3 x 3 cells of 16 x 20, a light rounded
// border around a dark blue inside.
Canvas FrameSheet() {
    Canvas c(48, 60);
    c.Fill(Rgba{20, 24, 70});
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const bool edge = x < 3 || x >= 45 || y < 3 || y >= 57;
            if (edge) c.Blend(x, y, Rgba{235, 225, 255}, 1.0);
        }
    return c;
}

// A yellow five-pointed star, 32 x 32, its hot spot at the centre.
picenc::Bytes StarCursor() {
    Canvas c(32, 32);
    constexpr double kPi = 3.14159265358979;
    const double cx = 15.5, cy = 15.5;
    for (int i = 0; i < 5; ++i) {
        const double a0 = -kPi / 2 + i * 2 * kPi / 5;
        const double a1 = a0 + kPi / 5, a2 = a0 - kPi / 5;
        c.FillTriangle(cx + 15 * std::cos(a0), cy + 15 * std::sin(a0), cx + 6 * std::cos(a1),
                       cy + 6 * std::sin(a1), cx + 6 * std::cos(a2), cy + 6 * std::sin(a2), Rgba{60, 40, 0});
        c.FillTriangle(cx + 13 * std::cos(a0), cy + 13 * std::sin(a0), cx + 5 * std::cos(a1),
                       cy + 5 * std::sin(a1), cx + 5 * std::cos(a2), cy + 5 * std::sin(a2),
                       Rgba{255, 220, 60});
    }
    c.FillEllipse(cx, cy, 6.5, 6.5, Rgba{255, 220, 60});
    return picenc::EncodeCur(c.Image(), 15, 15);
}

}  // namespace

void AddMapScene(std::vector<tlpack::PackEntry>& pictures, std::vector<tlpack::PackEntry>& data) {
    pictures.push_back({"MAP.gg1", picenc::EncodeFull(Map().Image())});
    pictures.push_back(HitMap());
    pictures.push_back({"CMDFRAME.gg1", picenc::EncodeFull(FrameSheet().Image())});
    data.push_back({"STAR.CUR", StarCursor()});
}

}  // namespace tldemo
