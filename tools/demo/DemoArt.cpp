/*
 * Paints the demo's backgrounds, figures and window parts with Canvas recipes and encodes them as
 * pack entries. A recipe works from back to front, because each shape blends over what is already
 * there, and returns the finished canvas. DrawPictures pairs each recipe with its encoder, Full or
 * WithAlpha, then adds the star animation and the confirmation pictures. RuleMask stands apart: it
 * computes grey values directly, without a canvas.
 */
#include "tools/demo/DemoArt.h"

#include <cmath>
#include <functional>

#include "tools/demo/Canvas.h"
#include "tools/demo/ConfirmArt.h"
#include "tools/picenc/PicEnc.h"

namespace tldemo {
namespace {

constexpr int32_t kScreenW = 640, kScreenH = 480;
constexpr int32_t kStarCell = 32;

const Rgba kWhite{255, 255, 255};
const Rgba kShadow{16, 12, 40, 200};

// A fixed scatter of points: the same stars on every build.
uint32_t Scatter(uint32_t i) {
    // Unsigned products wrap by definition, so the overflow is a well-defined part of the mixing.
    // An input of 0 comes out as 0.
    uint32_t h = i * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// The seed is a starting point in one shared sequence: seed 7 with 160 stars uses inputs 7..166,
// and seed 99 with 260 uses 99..358. maxY must be above zero, as it is a divisor.
void Stars(Canvas& c, int count, int32_t maxY, uint32_t seed) {
    for (int i = 0; i < count; ++i) {
        const uint32_t h = Scatter(seed + uint32_t(i));
        // One hash supplies all of a star's properties from different bit positions: column, row,
        // a radius of 0.6, 1.0 or 1.4, and an alpha of 150..249, which still fits a byte.
        const double x = h % uint32_t(c.Width()), y = (h >> 10) % uint32_t(maxY);
        const double r = 0.6 + double((h >> 20) % 3) * 0.4;
        c.FillEllipse(x, y, r, r, Rgba{255, 250, 220, uint8_t(150 + (h >> 24) % 100)});
    }
}

// The near hill's crest lies exactly at base, while the far ones rise 80 and 50 pixels above it:
// base 360 puts the crests at 360, 280 and 310. The far hills go first so that the near one covers
// their feet.
void Hills(Canvas& c, int32_t base, Rgba near, Rgba far) {
    c.FillEllipse(150, base + 40, 320, 120, far);
    c.FillEllipse(560, base + 60, 300, 110, far);
    c.FillEllipse(380, base + 150, 460, 150, near);
}

tlpack::PackEntry Full(const std::string& name, const Canvas& c) {
    return {name, picenc::EncodeFull(c.Image())};
}

Canvas Title() {
    Canvas c(kScreenW, kScreenH);
    c.VerticalGradient(0, kScreenH, Rgba{14, 18, 58}, Rgba{120, 60, 130});
    Stars(c, 160, 300, 7);
    c.FillEllipse(500, 110, 52, 52, Rgba{255, 244, 200});
    // A second disc in a sky-like colour, shifted right and up, hides most of the moon and leaves
    // the lit edge at the lower left.
    c.FillEllipse(520, 98, 46, 46, Rgba{28, 28, 80, 235});  // a crescent
    // Falling stars: a bright head and a fading tail.
    for (int i = 0; i < 3; ++i) {
        const double x = 120 + 150 * i, y = 60 + 30 * i;
        // The tail runs up and to the left from the head. Its alpha falls from 230 to 35 at the
        // last step; more steps or a steeper fall could take it below zero and wrap it to opaque.
        for (int k = 0; k < 40; ++k)
            c.FillEllipse(x - k * 2.2, y - k * 1.1, 1.6, 1.6, Rgba{255, 255, 230, uint8_t(230 - k * 5)});
        c.FillEllipse(x, y, 3, 3, kWhite);
    }
    Hills(c, 360, Rgba{22, 30, 50}, Rgba{40, 44, 80});
    c.DrawTextCentred(320, 170, 48, "星降る丘の約束", Rgba{255, 240, 190}, kShadow, true);
    c.DrawTextCentred(320, 232, 20, "TaleLoom demo", Rgba{210, 210, 250}, kShadow);
    c.DrawTextCentred(320, 420, 20, "クリックで始めます", kWhite, kShadow);
    return c;
}

Canvas Dusk() {
    Canvas c(kScreenW, kScreenH);
    c.VerticalGradient(0, 300, Rgba{250, 150, 90}, Rgba{120, 70, 140});
    // Starts with the colour the upper gradient ends on, so no seam shows at row 300. Change the
    // two together.
    c.VerticalGradient(300, kScreenH, Rgba{120, 70, 140}, Rgba{60, 40, 90});
    c.FillEllipse(140, 250, 40, 40, Rgba{255, 220, 150, 220});
    Hills(c, 300, Rgba{50, 80, 60}, Rgba{90, 90, 110});
    // A lone tree on the hill.
    c.FillRect(452, 210, 12, 80, Rgba{60, 40, 30});
    c.FillEllipse(458, 195, 46, 40, Rgba{40, 70, 50});
    return c;
}

Canvas Night() {
    Canvas c(kScreenW, kScreenH);
    c.VerticalGradient(0, kScreenH, Rgba{6, 8, 30}, Rgba{40, 30, 80});
    Stars(c, 260, 340, 99);
    for (int i = 0; i < 6; ++i) {
        const uint32_t h = Scatter(500 + uint32_t(i));
        const double x = 60 + h % 520, y = 30 + (h >> 12) % 200;
        // The last of the 30 steps has alpha 220 - 29 * 7 = 17, close to the limit below which the
        // byte would wrap.
        for (int k = 0; k < 30; ++k)
            c.FillEllipse(x - k * 2.5, y - k * 1.5, 1.4, 1.4, Rgba{200, 220, 255, uint8_t(220 - k * 7)});
    }
    Hills(c, 330, Rgba{20, 30, 40}, Rgba{30, 36, 64});
    // Tree and hills both sit 30 pixels lower than in Dusk, so the trunk meets the hill at the
    // same spot.
    c.FillRect(452, 240, 12, 80, Rgba{20, 16, 20});
    c.FillEllipse(458, 225, 46, 40, Rgba{16, 26, 30});
    return c;
}

Canvas Dawn() {
    Canvas c(kScreenW, kScreenH);
    c.VerticalGradient(0, 320, Rgba{120, 170, 240}, Rgba{255, 210, 160});
    c.VerticalGradient(320, kScreenH, Rgba{255, 210, 160}, Rgba{170, 150, 140});
    c.FillEllipse(320, 330, 70, 70, Rgba{255, 240, 200});
    Hills(c, 330, Rgba{70, 120, 70}, Rgba{120, 140, 130});
    c.DrawTextCentred(320, 120, 44, "おしまい", Rgba{255, 255, 255}, Rgba{120, 80, 60, 200}, true);
    c.DrawTextCentred(320, 180, 20, "遊んでくれてありがとう", Rgba{255, 255, 255}, Rgba{120, 80, 60, 200});
    return c;
}

// The girl Akari, drawn as simple shapes. Her background is black, which the game
// takes as transparent.
void DrawAkari(Canvas& c, double ox, double oy, double s) {
    // ox is the figure's centre line and oy lies just below the top of the hair; offsets and sizes
    // scale with s. The order of the shapes matters: the face must cover the back hair and the top
    // of the neck, and the fringe must cover the forehead.
    const Rgba hair{70, 40, 60}, skin{255, 225, 205}, dress{90, 120, 200}, ribbon{230, 80, 100};
    c.FillEllipse(ox, oy + 60 * s, 62 * s, 70 * s, hair);  // hair behind
    c.FillTriangle(ox - 70 * s, oy + 360 * s, ox + 70 * s, oy + 360 * s, ox, oy + 110 * s, dress);
    c.FillRect(int32_t(ox - 12 * s), int32_t(oy + 100 * s), int32_t(24 * s), int32_t(20 * s), skin);
    c.FillEllipse(ox, oy + 62 * s, 46 * s, 52 * s, skin);  // face
    c.FillEllipse(ox, oy + 22 * s, 50 * s, 28 * s, hair);  // fringe
    c.FillEllipse(ox - 17 * s, oy + 70 * s, 6 * s, 8 * s, Rgba{60, 40, 80});
    c.FillEllipse(ox + 17 * s, oy + 70 * s, 6 * s, 8 * s, Rgba{60, 40, 80});
    c.FillEllipse(ox - 16 * s, oy + 68 * s, 2 * s, 2 * s, kWhite);
    c.FillEllipse(ox + 18 * s, oy + 68 * s, 2 * s, 2 * s, kWhite);
    c.FillEllipse(ox, oy + 92 * s, 8 * s, 3 * s, Rgba{220, 110, 120});  // smile
    c.FillEllipse(ox - 30 * s, oy + 84 * s, 8 * s, 4 * s, Rgba{255, 170, 170, 150});
    c.FillEllipse(ox + 30 * s, oy + 84 * s, 8 * s, 4 * s, Rgba{255, 170, 170, 150});
    c.FillTriangle(ox + 30 * s, oy + 10 * s, ox + 60 * s, oy - 8 * s, ox + 56 * s, oy + 26 * s, ribbon);
}

Canvas Character() {
    Canvas c(200, 370);
    DrawAkari(c, 100, 8, 1.0);
    // Has to follow the last shape. This picture is encoded without the alpha option, so
    // transparency must be carried by the colour black alone.
    c.BlackOutsideCoverage();
    return c;
}

// Face picture 1 for the message window: Akari's head, with alpha.
Canvas Face() {
    Canvas c(96, 96);
    c.FillRoundRect(0, 0, 96, 96, 10, Rgba{250, 240, 220, 220});
    // At this scale the dress begins at y = 6 + 110 * 0.95 = 110.5, below the 96-pixel picture, so
    // clipping leaves only the head.
    DrawAkari(c, 48, 6, 0.95);
    return c;
}

// The message window's frame: a dark, half-transparent panel with a light border.
Canvas Frame() {
    Canvas c(620, 150);
    c.FillRoundRect(0, 0, 620, 150, 14, Rgba{235, 225, 255, 230});
    // Blend can't lower alpha, so the loop below writes 190 straight into the alpha byte. It
    // starts eight pixels in, which leaves a solid surround of three light and five dark pixels.
    c.FillRoundRect(3, 3, 614, 144, 12, Rgba{20, 24, 70, 255});
    // The inside lets the picture show through; the border stays solid.
    for (int32_t y = 8; y < 142; ++y)
        for (int32_t x = 8; x < 612; ++x) c.Image().At(x, y)[3] = 190;
    return c;
}

tlpack::PackEntry WithAlpha(const std::string& name, const Canvas& c) {
    picenc::Rle32Options options;
    options.alpha = true;
    return {name, picenc::EncodeRle32(c.Image(), options)};
}

// A sky taller than the screen for the scroll view: the night at the top turns
// to dawn over the hills at the bottom.
Canvas TallSky() {
    Canvas c(kScreenW, kTallSkyHeight);
    c.VerticalGradient(0, 700, Rgba{6, 8, 30}, Rgba{60, 50, 120});
    // Picks up the colour reached at row 700, so the night passes into dawn without a visible
    // break.
    c.VerticalGradient(700, kTallSkyHeight, Rgba{60, 50, 120}, Rgba{255, 200, 150});
    Stars(c, 420, 760, 321);
    c.FillEllipse(320, kTallSkyHeight - 110, 80, 80, Rgba{255, 240, 200});
    Hills(c, kTallSkyHeight - 150, Rgba{60, 100, 60}, Rgba{110, 130, 120});
    return c;
}

// Four frames of a twinkling star, side by side, on the night's colour.
Canvas StarSheet() {
    Canvas c(kStarCell * 4, kStarCell);
    c.Fill(Rgba{12, 14, 44});
    const double half = kStarCell / 2.0;
    // The sizes rise and fall again, so the last frame leads back to the first. The largest ray is
    // 12 * 1.3 = 15.6 pixels, just under the half cell of 16; a bigger star would spill into the
    // neighbouring frame.
    const double sizes[4] = {3, 7, 12, 7};
    for (int f = 0; f < 4; ++f) {
        const double cx = f * kStarCell + half, r = sizes[f];
        c.FillTriangle(cx - r * 0.3, half, cx + r * 0.3, half, cx, half - r * 1.3, Rgba{255, 250, 200});
        c.FillTriangle(cx - r * 0.3, half, cx + r * 0.3, half, cx, half + r * 1.3, Rgba{255, 250, 200});
        c.FillTriangle(cx, half - r * 0.3, cx, half + r * 0.3, cx - r * 1.3, half, Rgba{255, 250, 200});
        c.FillTriangle(cx, half - r * 0.3, cx, half + r * 0.3, cx + r * 1.3, half, Rgba{255, 250, 200});
        // The disc goes last to cover the joint where the four rays meet.
        c.FillEllipse(cx, half, r * 0.4, r * 0.4, kWhite);
    }
    return c;
}

tlpack::PackEntry StarAnimation() {
    picenc::GadDefinition star;
    star.x = kStarX, star.y = kStarY, star.width = kStarCell, star.height = kStarCell;
    // Each frame is found by its left edge in the sheet, 0, 32, 64 and 96, so the step must match
    // the spacing used in StarSheet.
    for (int f = 0; f < 4; ++f) star.frames.push_back({uint16_t(f * kStarCell), 0, 120, false});
    return {"STAR.GAD", picenc::EncodeGad({star}, picenc::EncodeFull(StarSheet().Image()))};
}

}  // namespace

tlpack::PackEntry RuleMask() {
    // A ring opening from the centre: the centre switches first (a bright value).
    picenc::Bytes grey(size_t(kScreenW) * kScreenH);
    // The distance from the centre to a corner, 400 pixels here, is the largest that can occur.
    const double maxR = std::hypot(kScreenW / 2.0, kScreenH / 2.0);
    for (int32_t y = 0; y < kScreenH; ++y) {
        for (int32_t x = 0; x < kScreenW; ++x) {
            const double r = std::hypot(x - kScreenW / 2.0, y - kScreenH / 2.0);
            // Falls from 255 at the centre to 1 in the far corner, with 128 at half the distance.
            // Scaling by 254 keeps 0 out of the mask.
            grey[size_t(y) * kScreenW + x] = uint8_t(std::lround(255.0 - 254.0 * r / maxR));
        }
    }
    return {"RULE01.BMP", picenc::EncodeRuleBmp(kScreenW, kScreenH, grey)};
}

std::vector<tlpack::PackEntry> DrawPictures() {
    std::vector<tlpack::PackEntry> out;
    out.push_back(Full("TITLE.gg1", Title()));
    out.push_back(Full("BG01.gg1", Dusk()));
    out.push_back(Full("BG02.gg1", Night()));
    out.push_back(Full("BG03.gg1", Dawn()));
    out.push_back(Full("CHR01.gg1", Character()));
    out.push_back(WithAlpha("FW001.gg2", Face()));
    out.push_back(WithAlpha("MSGWND.gg2", Frame()));
    out.push_back(Full("SKYTALL.gg1", TallSky()));
    out.push_back(StarAnimation());
    for (tlpack::PackEntry& entry : DrawConfirmPictures()) out.push_back(std::move(entry));
    return out;
}

}  // namespace tldemo
