/*
 * Paints the title screen and the system menu and returns them as named pack entries with their
 * hit masks. Sky is the base of both the intro picture and the finished title, and Face draws the
 * buttons of both screens. The button sheets record in their cells where each look belongs on the
 * screen, taken from the same layout that the masks test, so picture and hit area agree. The
 * drawing is repeatable, with no random source or shared changing state.
 */
#include "tools/demo/TitleMenuArt.h"

#include <string>

#include "tools/demo/Canvas.h"

namespace tldemo {

namespace {

constexpr int32_t kW = 640, kH = 480;
const Rgba kInk{255, 250, 235}, kShade{10, 10, 30};
const Rgba kGold{255, 236, 170};

picenc::Cell CellOf(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return picenc::Cell{int16_t(dx), int16_t(dy), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
}

// The same scatter of stars on every build.
void Stars(Canvas& c, int count, int32_t maxY, uint32_t seed) {
    for (int i = 0; i < count; ++i) {
        // Mixes seed and index into a hash; unsigned overflow just wraps. Different bits then pick
        // the place, the radius (0.6, 1.0 or 1.4) and the alpha (150..249), so maxY must not be
        // zero.
        uint32_t h = (seed + uint32_t(i)) * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        const double x = h % uint32_t(c.Width()), y = (h >> 10) % uint32_t(maxY);
        const double r = 0.6 + double((h >> 20) % 3) * 0.4;
        c.FillEllipse(x, y, r, r, Rgba{255, 250, 220, uint8_t(150 + (h >> 24) % 100)});
    }
}

// The night sky over the hill that the title begins with.
Canvas Sky() {
    Canvas c(kW, kH);
    c.VerticalGradient(0, kH, Rgba{8, 10, 40}, Rgba{70, 40, 100});
    Stars(c, 200, 330, 11);
    c.FillEllipse(540, 70, 34, 34, Rgba{255, 244, 200});
    c.FillEllipse(553, 62, 30, 30, Rgba{14, 16, 50, 240});  // a crescent
    // The hills are ellipses centred below the picture's bottom edge, so only their tops show,
    // from y = 520 - 130 = 390. They come last to cover the sky; the stars stay above y = 330.
    c.FillEllipse(160, 520, 360, 130, Rgba{30, 34, 70});
    c.FillEllipse(480, 540, 360, 140, Rgba{18, 22, 44});
    return c;
}

// A button's face: a rounded plate with its label; the looks differ in colour.
void Face(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int look, const std::string& label,
          int32_t size) {
    // The tables are indexed by look, 0..3; the title uses only the first three, the menu also the
    // disabled one.
    const Rgba rims[4] = {Rgba{200, 200, 240}, Rgba{255, 250, 255}, Rgba{255, 220, 140}, Rgba{120, 120, 130}};
    const Rgba plates[4] = {Rgba{34, 40, 100}, Rgba{80, 100, 200}, Rgba{200, 140, 50}, Rgba{60, 60, 70}};
    const Rgba inks[4] = {kInk, kInk, kInk, Rgba{150, 150, 155}};
    // The plate starts one pixel inside the cell, so neighbouring looks on a sheet do not touch.
    c.FillRoundRect(x + 1, y + 1, w - 2, h - 2, 12, rims[look]);
    c.FillRoundRect(x + 3, y + 3, w - 6, h - 6, 10, plates[look]);
    c.DrawTextCentred(x + w / 2, y + (h - size) / 2, size, label, inks[look], kShade, true);
}

using T = TitleLayout;
const char* const kTitleLabels[5] = {"はじめから", "つづきから", "エピローグ", "設定", "おわる"};
const char* const kNameChars[T::kNameChars] = {"星", "降", "る", "丘", "の", "約", "束"};

// The name, one character per cell, each placed where it stands in the title.
tlpack::PackEntry NameCells() {
    Canvas c(T::kNameSize * T::kNameChars, T::kNameSize + 8);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells.push_back(CellOf(0, 0, 0, 0, c.Width(), c.Height()));
    for (int i = 0; i < T::kNameChars; ++i) {
        const int32_t x = T::kNameSize * i;
        c.DrawTextCentred(x + T::kNameSize / 2, 2, T::kNameSize, kNameChars[i], kGold, kShade, true);
        // Seven 48-pixel cells from x = 152 end at 488, which centres them on 320, where
        // FinalTitle centres the whole name. Both draw the text at kNameY + 2, so the single
        // characters lead into the finished picture without a vertical jump.
        options.cells.push_back(CellOf(T::kNameX + x, T::kNameY, x, 0, T::kNameSize, c.Height()));
    }
    return {"tit_p2.gg1", picenc::EncodeRle32(c.Image(), options)};
}

// The buttons' looks: one row per button, normal, hover and pressed side by side.
tlpack::PackEntry TitleFaces() {
    Canvas c(T::kButtonW * 3, T::kButtonH * 5);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells.push_back(CellOf(0, 0, 0, 0, c.Width(), c.Height()));
    for (int b = 0; b < 5; ++b)
        for (int look = 0; look < 3; ++look) {
            const int32_t x = look * T::kButtonW, y = b * T::kButtonH;
            Face(c, x, y, T::kButtonW, T::kButtonH, look, kTitleLabels[b], 20);
            // Cell 0 is the whole sheet, so button b in a look has cell 1 + 3 * b + look: the last
            // button pressed is 1 + 12 + 2 = 15.
            options.cells.push_back(CellOf(T::kButtonX, T::ButtonY(b), x, y, T::kButtonW, T::kButtonH));
        }
    return {"tit_p.gg1", picenc::EncodeRle32(c.Image(), options)};
}

// The finished title: the sky, the whole name, and the buttons in their normal look.
Canvas FinalTitle() {
    Canvas c = Sky();
    c.DrawTextCentred(kW / 2, T::kNameY + 2, T::kNameSize, "星降る丘の約束", kGold, kShade, true);
    c.DrawTextCentred(kW / 2, T::kNameY + 66, 18, "TaleLoom demo", Rgba{210, 210, 250}, kShade);
    // Uses the same places and the same Face as the sheet, so a look drawn from its cell covers
    // the button exactly.
    for (int b = 0; b < 5; ++b)
        Face(c, T::kButtonX, T::ButtonY(b), T::kButtonW, T::kButtonH, 0, kTitleLabels[b], 20);
    return c;
}

tlpack::PackEntry TitleMask() {
    return {"tit_s.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                if (x < T::kButtonX || x >= T::kButtonX + T::kButtonW) return uint8_t(255);
                // Buttons are 36 high but 44 apart, so eight lines between two of them belong to
                // none: button 1 covers 290..325, and 326..333 give 255.
                for (int b = 0; b < 5; ++b)
                    if (y >= T::ButtonY(b) && y < T::ButtonY(b) + T::kButtonH) return uint8_t(b);
                return uint8_t(255);
            })};
}

using M = MenuLayout;
const char* const kMenuLabels[5] = {"セーブ", "ロード", "設定", "バックログ", "とじる"};

// One row per button, its normal, hover, pressed and disabled looks side by side;
// cells 1 + 4 b .. 4 + 4 b, each placed where the button sits.
tlpack::PackEntry MenuSheet() {
    Canvas c(M::kButtonW * 4, M::kButtonH * 5);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells.push_back(CellOf(0, 0, 0, 0, c.Width(), c.Height()));
    for (int b = 0; b < 5; ++b)
        for (int look = 0; look < 4; ++look) {
            const int32_t x = look * M::kButtonW, y = b * M::kButtonH;
            Face(c, x, y, M::kButtonW, M::kButtonH, look, kMenuLabels[b], 18);
            options.cells.push_back(CellOf(M::kButtonX, M::ButtonY(b), x, y, M::kButtonW, M::kButtonH));
        }
    return {"MENU.gg3", picenc::EncodeRle32(c.Image(), options)};
}

tlpack::PackEntry MenuMask() {
    return {"menu_s.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                if (x < M::kButtonX || x >= M::kButtonX + M::kButtonW) return uint8_t(255);
                // The number is the button's index in kMenuLabels and its row in the sheet, so the
                // three must keep one order. ButtonY puts close at 250, out of the regular pitch.
                for (int b = 0; b < 5; ++b)
                    if (y >= M::ButtonY(b) && y < M::ButtonY(b) + M::kButtonH) return uint8_t(b);
                return uint8_t(255);
            })};
}

}  // namespace

std::vector<tlpack::PackEntry> DrawTitleMenuPictures() {
    std::vector<tlpack::PackEntry> out;
    // Sky is painted anew for each of the two pictures; the fixed star seed makes both skies the
    // same.
    out.push_back({"tit_h1.gg0", picenc::EncodeFull(Sky().Image())});
    out.push_back({"tit_h9.gg0", picenc::EncodeFull(FinalTitle().Image())});
    out.push_back(NameCells());
    out.push_back(TitleFaces());
    out.push_back(TitleMask());
    out.push_back(MenuSheet());
    out.push_back(MenuMask());
    return out;
}

}  // namespace tldemo
