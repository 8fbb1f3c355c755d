/*
 * Paints the pictures of the save and load screens in memory and returns them, with two hit masks,
 * as named pack entries. Each picture is drawn on a Canvas and encoded with cells that tie a
 * rectangle of the sheet to a place on the screen. The masks test the same layout rectangles that
 * place the rows and buttons, so a part and its hit area move together. The functions share only
 * constants, so their order sets nothing but the order of the entries.
 */
#include "tools/demo/SlotScreenArt.h"

#include <string>

#include "tools/demo/Canvas.h"

namespace tldemo {

namespace {

using L = SlotScreenLayout;
constexpr int32_t kW = 640, kH = 480;
// Rows take the mask values 0..9 and tabs start at 10, so an eleventh row would share its value
// with the first tab. RowX and RowY also count on five rows to a column.
constexpr int kRows = 10, kPages = 6;
const Rgba kCream{252, 244, 230}, kRose{196, 140, 150}, kInk{255, 250, 235}, kShade{40, 16, 30};
const Rgba kDarkRed{150, 24, 8};
// The three looks of every button: normal, hover, pressed.
const Rgba kFaces[3] = {Rgba{120, 70, 100}, Rgba{200, 110, 140}, Rgba{245, 185, 90}};

// Slots fill the left column first: slot 7 is at x = 12 + 312 * 1 = 324 and y = 54 + 84 * 2 = 222.
int32_t RowX(int k) { return 12 + 312 * (k / 5); }
int32_t RowY(int k) { return 54 + 84 * (k % 5); }
int32_t TabX(int p) { return L::kTabX + L::kTabStep * p; }
bool Inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t w, int32_t h) {
    return x >= left && x < left + w && y >= top && y < top + h;
}

picenc::Cell CellOf(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return picenc::Cell{int16_t(dx), int16_t(dy), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
}

// For a picture used whole: its one cell covers the canvas. Parts and Panel need more cells and
// fill their own options.
tlpack::PackEntry Encode(const std::string& name, const Canvas& c, bool alpha) {
    picenc::Rle32Options options;
    options.alpha = alpha;
    options.cells = {CellOf(0, 0, 0, 0, c.Width(), c.Height())};
    return {name, picenc::EncodeRle32(c.Image(), options)};
}

// The list: a dusk sky behind the screen's name and ten empty slot rows, each
// with the place of its picture.
tlpack::PackEntry Background(const std::string& name, const std::string& heading) {
    Canvas c(kW, kH);
    c.VerticalGradient(0, kH, Rgba{60, 30, 70}, Rgba{150, 80, 100});
    c.DrawText(20, 14, 24, heading, kShade, true);
    c.DrawText(18, 12, 24, heading, kInk, true);
    for (int k = 0; k < kRows; ++k) {
        const int32_t x = RowX(k), y = RowY(k);
        c.FillRoundRect(x, y, L::kRowW, L::kRowH, 8, kRose);
        c.FillRoundRect(x + 2, y + 2, L::kRowW - 4, L::kRowH - 4, 6, kCream);
        c.FillRect(x + 8, y + 6, 96, 72, Rgba{226, 212, 204});
        // Centred in the 96 by 72 place above: its middle is 8 + 48 across and 6 + 36 = 42 down,
        // and 12-pixel text starting at 36 has its middle there too.
        c.DrawText(x + 8 + 48 - Canvas::TextWidth(12, "NO DATA") / 2, y + 36, 12, "NO DATA",
                   Rgba{170, 140, 140});
    }
    return Encode(name, c, false);
}

// A button face with its label, in one of the three looks.
void Face(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int look, const std::string& label,
          int size) {
    c.FillRoundRect(x, y, w, h, 8, Rgba{250, 240, 245});
    // The light plate below stays visible as a two-pixel rim. The look indexes kFaces, so it must
    // be 0..2.
    c.FillRoundRect(x + 2, y + 2, w - 4, h - 4, 6, kFaces[look]);
    c.DrawTextCentred(x + w / 2, y + (h - size) / 2, size, label, kInk, kShade, true);
}

// The parts sheet. Cells 1..15 the tabs of pages 1..5, 16..18 close, 19..21 the
// panel's first button, 22..24 its back button (three looks each), 25 the badge,
// 27 the hover frame of a row, 28..30 the tab of page 6. Each cell carries the
// screen position of its part.
tlpack::PackEntry Parts() {
    // The sheet is a stack of bands: tabs from 0, close at 180, panel buttons at 210 and 240,
    // badge at 270, frame at 286, 366 in all. Three panel buttons make it 300 wide, just enough
    // for the 296-pixel frame.
    const int32_t tabRows = kPages * L::kTabH, closeTop = tabRows, panelTop = closeTop + L::kTabH;
    const int32_t badgeTop = panelTop + 2 * L::kPanelButtonH, frameTop = badgeTop + L::kBadgeH;
    Canvas c(3 * L::kPanelButtonW, frameTop + L::kRowH);
    // Cells are filled by number, not in drawing order, so they must exist beforehand; cell 26 is
    // not set and stays empty.
    std::vector<picenc::Cell> cells(31, CellOf(0, 0, 0, 0, 0, 0));
    cells[0] = CellOf(0, 0, 0, 0, c.Width(), c.Height());
    const char* digits[kPages] = {"１", "２", "３", "４", "５", "Ｑ"};
    for (int p = 0; p < kPages; ++p) {
        for (int look = 0; look < 3; ++look) {
            const int32_t x = look * L::kTabW, y = p * L::kTabH;
            Face(c, x, y, L::kTabW, L::kTabH, look, digits[p], 18);
            // Page 5 pressed is 1 + 12 + 2 = 15. Page 6 would go on at 16, which belongs to close,
            // so it takes 28..30.
            const int cell = p < 5 ? 1 + 3 * p + look : 28 + look;
            cells[size_t(cell)] = CellOf(TabX(p), L::kTabY, x, y, L::kTabW, L::kTabH);
        }
    }
    for (int look = 0; look < 3; ++look) {
        const int32_t x = look * L::kCloseW;
        Face(c, x, closeTop, L::kCloseW, L::kTabH, look, "とじる", 16);
        cells[size_t(16 + look)] = CellOf(L::kCloseX, L::kTabY, x, closeTop, L::kCloseW, L::kTabH);
        for (int b = 0; b < 2; ++b) {
            const int32_t bx = look * L::kPanelButtonW, by = panelTop + b * L::kPanelButtonH;
            Face(c, bx, by, L::kPanelButtonW, L::kPanelButtonH, look, b == 0 ? "決定" : "もどる", 16);
            cells[size_t(19 + 3 * b + look)] = CellOf(b == 0 ? L::kOkX : L::kBackX, L::kPanelButtonY, bx, by,
                                                      L::kPanelButtonW, L::kPanelButtonH);
        }
    }
    c.FillRoundRect(0, badgeTop, L::kBadgeW, L::kBadgeH, 7, Rgba{230, 120, 40});
    c.DrawTextCentred(L::kBadgeW / 2, badgeTop + 1, 14, "最新", kInk, kShade, true);
    // The badge and the frame get 0, 0 as their screen position, since the layout has no fixed
    // place for them.
    cells[25] = CellOf(0, 0, 0, badgeTop, L::kBadgeW, L::kBadgeH);
    // The frame: a golden border, see-through inside.
    for (int32_t i = 0; i < 3; ++i) {
        // Each pass draws one ring, i pixels further in: at i = 2 the top line starts at x = 2 and
        // is 296 - 4 = 292 wide.
        c.FillRect(i, frameTop + i, L::kRowW - 2 * i, 1, Rgba{255, 200, 70});
        c.FillRect(i, frameTop + L::kRowH - 1 - i, L::kRowW - 2 * i, 1, Rgba{255, 200, 70});
        c.FillRect(i, frameTop + i, 1, L::kRowH - 2 * i, Rgba{255, 200, 70});
        c.FillRect(L::kRowW - 1 - i, frameTop + i, 1, L::kRowH - 2 * i, Rgba{255, 200, 70});
    }
    cells[27] = CellOf(0, 0, 0, frameTop, L::kRowW, L::kRowH);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells = cells;
    return {"sl_p.gg3", picenc::EncodeRle32(c.Image(), options)};
}

// A panel over the list: the list dimmed, a box with the question, the place of
// the slot's picture, and the places of its two buttons.
tlpack::PackEntry Panel(const std::string& name, const std::string& question) {
    Canvas c(kW, kH);
    c.FillRect(0, 0, kW, kH, Rgba{20, 10, 30, 110});
    c.FillRoundRect(L::kBoxX, L::kBoxY, L::kBoxW, L::kBoxH, 12, kRose);
    c.FillRoundRect(L::kBoxX + 3, L::kBoxY + 3, L::kBoxW - 6, L::kBoxH - 6, 10, kCream);
    c.DrawTextCentred(L::kBoxX + L::kBoxW / 2, L::kBoxY + 12, 18, question, kDarkRed, Rgba{230, 200, 200},
                      true);
    // Leaves a two-pixel border around a 96 by 72 picture at (179, 156), the size of the place in
    // a list row.
    c.FillRect(179 - 2, 156 - 2, 100, 76, kRose);
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells = {CellOf(0, 0, 0, 0, kW, kH),
                     CellOf(L::kBoxX, L::kBoxY, L::kBoxX, L::kBoxY, L::kBoxW, L::kBoxH)};
    return {name, picenc::EncodeRle32(c.Image(), options)};
}

// Rows 0..9, the tabs 10..14 and 16, close 15; 255 elsewhere.
tlpack::PackEntry ListMask() {
    return {"sl_mask.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                // The order of the tests is free because the areas do not overlap: tabs end above
                // y = 42 and rows start at 54; the last tab ends at x = 536 and close starts at
                // 556.
                for (int k = 0; k < kRows; ++k)
                    if (Inside(x, y, RowX(k), RowY(k), L::kRowW, L::kRowH)) return uint8_t(k);
                for (int p = 0; p < kPages; ++p)
                    if (Inside(x, y, TabX(p), L::kTabY, L::kTabW, L::kTabH))
                        return uint8_t(p < 5 ? 10 + p : 16);
                if (Inside(x, y, L::kCloseX, L::kTabY, L::kCloseW, L::kTabH)) return uint8_t(15);
                return uint8_t(255);
            })};
}

// The panel's first button 0, its back button 1.
tlpack::PackEntry PanelMask() {
    // One mask serves the three panels, since their buttons share one place. The gap between the
    // buttons, such as (320, 260), gives 255.
    return {"slk_mask.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                if (Inside(x, y, L::kOkX, L::kPanelButtonY, L::kPanelButtonW, L::kPanelButtonH))
                    return uint8_t(0);
                if (Inside(x, y, L::kBackX, L::kPanelButtonY, L::kPanelButtonW, L::kPanelButtonH))
                    return uint8_t(1);
                return uint8_t(255);
            })};
}

}  // namespace

std::vector<tlpack::PackEntry> DrawSlotScreenPictures() {
    std::vector<tlpack::PackEntry> out;
    out.push_back(Background("LOAD_b.gg3", "ロード"));
    out.push_back(Background("save_b.gg3", "セーブ"));
    out.push_back(Parts());
    out.push_back(Panel("LOAD_k.gg3", "このデータをロードしますか？"));
    out.push_back(Panel("save_k.gg3", "ここにセーブしますか？"));
    out.push_back(Panel("uwa_k.gg3", "上書きしてセーブしますか？"));
    out.push_back(ListMask());
    out.push_back(PanelMask());
    return out;
}

}  // namespace tldemo
