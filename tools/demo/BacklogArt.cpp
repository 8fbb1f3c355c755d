#include "tools/demo/BacklogArt.h"

#include <cmath>
#include <string>

#include "tools/demo/Canvas.h"
#include "tools/wave/Wave.h"

namespace tldemo {

namespace {

using L = BacklogLayout;
constexpr int32_t kW = 640, kH = 480;
constexpr int kSpeakers = 8;
// The parts sheet: the knob's three looks side by side at the top left, the up
// and down buttons' looks beside them, the icons below in a row per look.
constexpr int32_t kArrowW = L::kBarW, kArrowsX = L::kKnobW * 3, kIconsY = L::kKnobH + 2;

picenc::Cell CellOf(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return picenc::Cell{int16_t(dx), int16_t(dy), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
}

// The page: the game picture darkened, a frame around the rows, the scroll
// bar's groove on the right. Cell 1 covers the whole screen.
tlpack::PackEntry Page() {
    Canvas c(kW, kH);
    c.Fill(Rgba{6, 8, 28, 225});
    c.FillRoundRect(12, 6, 584, 468, 14, Rgba{160, 170, 240, 120});
    c.FillRoundRect(14, 8, 580, 464, 12, Rgba{8, 10, 36, 235});
    for (int i = 1; i < 5; ++i)
        c.FillRect(30, L::kIconY - 6 + L::kRowStep * i, 550, 1, Rgba{120, 130, 200, 120});
    c.FillRoundRect(L::kBarX + 10, L::kBarTop, 12, L::kBarBottom - L::kBarTop, 6, Rgba{90, 100, 170, 230});
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells = {CellOf(0, 0, 0, 0, kW, kH), CellOf(0, 0, 0, 0, kW, kH)};
    return {"blog_b.gg3", picenc::EncodeRle32(c.Image(), options)};
}

const Rgba kLooks[3] = {Rgba{120, 140, 230}, Rgba{170, 200, 255}, Rgba{250, 190, 90}};
// One colour per speaker number, so the player tells who spoke.
const Rgba kSpeakerColours[kSpeakers] = {Rgba{150, 150, 170}, Rgba{250, 150, 180}, Rgba{140, 200, 250},
                                         Rgba{160, 230, 150}, Rgba{250, 220, 120}, Rgba{200, 160, 250},
                                         Rgba{250, 170, 120}, Rgba{130, 230, 220}};

void Arrow(Canvas& c, int32_t x, int32_t y, bool up, Rgba face) {
    c.FillRoundRect(x + 1, y + 1, kArrowW - 2, L::kArrowH - 2, 6, Rgba{240, 240, 255});
    c.FillRoundRect(x + 3, y + 3, kArrowW - 6, L::kArrowH - 6, 4, face);
    const double cx = x + kArrowW / 2.0, top = y + 6, bottom = y + L::kArrowH - 6;
    if (up)
        c.FillTriangle(cx, top, cx - 7, bottom, cx + 7, bottom, Rgba{20, 20, 60});
    else
        c.FillTriangle(cx, bottom, cx - 7, top, cx + 7, top, Rgba{20, 20, 60});
}

// A round badge in the speaker's colour with a small loudspeaker on it.
void Icon(Canvas& c, int32_t x, int32_t y, Rgba colour, int look) {
    const double cx = x + L::kIconW / 2.0, cy = y + L::kIconH / 2.0;
    c.FillEllipse(cx, cy, 24, 24, Rgba{240, 240, 255});
    c.FillEllipse(cx, cy, 21, 21, Mix(colour, kLooks[look], look == 0 ? 0.0 : 0.55));
    c.FillRect(int32_t(cx) - 11, int32_t(cy) - 5, 7, 10, Rgba{30, 30, 70});
    c.FillTriangle(cx - 5, cy - 5, cx + 4, cy - 12, cx + 4, cy + 12, Rgba{30, 30, 70});
    c.FillTriangle(cx - 5, cy - 5, cx - 5, cy + 5, cx + 4, cy + 12, Rgba{30, 30, 70});
    for (int w = 0; w < 2; ++w) c.FillEllipse(cx + 9 + 4 * w, cy, 1.5, 5 + 3 * w, Rgba{30, 30, 70});
}

tlpack::PackEntry Parts() {
    Canvas c(kSpeakers * L::kIconW, kIconsY + 3 * L::kIconH);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells.push_back(CellOf(0, 0, 0, 0, c.Width(), c.Height()));
    // Cells 1..3: the knob.
    for (int look = 0; look < 3; ++look) {
        const int32_t x = look * L::kKnobW;
        c.FillRoundRect(x + 1, 1, L::kKnobW - 2, L::kKnobH - 2, 8, Rgba{240, 240, 255});
        c.FillRoundRect(x + 3, 3, L::kKnobW - 6, L::kKnobH - 6, 6, kLooks[look]);
        options.cells.push_back(CellOf(L::kKnobX, L::kBarTop, x, 0, L::kKnobW, L::kKnobH));
    }
    // Cells 4..6 up, 7..9 down.
    for (int b = 0; b < 2; ++b) {
        for (int look = 0; look < 3; ++look) {
            const int32_t x = kArrowsX + look * kArrowW, y = b * (L::kArrowH + 2);
            Arrow(c, x, y, b == 0, kLooks[look]);
            options.cells.push_back(
                CellOf(L::kBarX, b == 0 ? L::kUpY : L::kDownY, x, y, kArrowW, L::kArrowH));
        }
    }
    // Cells 10 + 3k .. 12 + 3k: speaker k's icon normal, hover, pressed.
    for (int k = 0; k < kSpeakers; ++k) {
        for (int look = 0; look < 3; ++look) {
            const int32_t x = k * L::kIconW, y = kIconsY + look * L::kIconH;
            Icon(c, x, y, kSpeakerColours[k], look);
            options.cells.push_back(CellOf(L::kIconX, L::kIconY, x, y, L::kIconW, L::kIconH));
        }
    }
    return {"blog_p.gg3", picenc::EncodeRle32(c.Image(), options)};
}

tlpack::PackEntry HitMask() {
    return {"bl_s.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                if (x >= L::kIconX && x < L::kIconX + L::kIconW) {
                    for (int row = 0; row < 5; ++row) {
                        const int32_t top = L::kIconY + L::kRowStep * row;
                        if (y >= top && y < top + L::kIconH) return uint8_t(row);
                    }
                }
                if (x < L::kBarX || x >= L::kBarX + L::kBarW) return uint8_t(255);
                if (y >= L::kUpY && y < L::kUpY + L::kArrowH) return uint8_t(5);
                if (y >= L::kBarTop && y < L::kBarBottom) return uint8_t(6);
                if (y >= L::kDownY && y < L::kDownY + L::kArrowH) return uint8_t(7);
                return uint8_t(255);
            })};
}

// Half a second of a sung syllable: the pitch with a soft second partial, a
// quick attack and a gentle fall.
std::vector<int16_t> Syllables(double hz) {
    constexpr uint32_t kRate = 22050;
    std::vector<int16_t> out(kRate / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double envelope =
            std::min(1.0, t / 0.01) * std::min(1.0, (0.5 - t) / 0.03) * std::exp(-1.5 * t);
        const double w = 2 * M_PI * hz * t;
        out[i] = int16_t(std::lround(6000 * envelope * (std::sin(w) + 0.3 * std::sin(2 * w))));
    }
    return out;
}

}  // namespace

std::vector<tlpack::PackEntry> DrawBacklogPictures() { return {Page(), Parts(), HitMask()}; }

std::vector<tlpack::PackEntry> MakeLineVoices() {
    std::vector<tlpack::PackEntry> out;
    for (const LineVoice& voice : kLineVoices)
        out.push_back({voice.name, tlwave::PcmWave(Syllables(voice.hz), 22050)});
    return out;
}

}  // namespace tldemo
