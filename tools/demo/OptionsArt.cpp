/*
 * Draws the settings screen in code and packs it as four pictures: the page, the sheet of control
 * looks, the explanation lines and the hit mask. One table of control boxes feeds both the cells
 * and the mask, so what is drawn and what is hit stay together. The picture function first
 * reserves a sheet place for each look, then creates the canvases at the height this needed,
 * paints the faces, and finally writes cell tables that pair each sheet place with its screen
 * place.
 */
#include "tools/demo/OptionsArt.h"

#include <map>
#include <string>

#include "tools/demo/Canvas.h"

namespace tldemo {

namespace {

constexpr int32_t kW = 640, kH = 480;
const Rgba kInk{255, 250, 235}, kShade{10, 10, 30};

// Used both for places on the 640 x 480 screen and for places in a sheet; x and y are the top left
// corner.
struct Box {
    int32_t x, y, w, h;
};

// Where each control sits (the hit mask says the same); sliders are their tracks.
const std::map<int, Box> kControls = {
    {0, {360, 330, 84, 26}},   {1, {452, 330, 84, 26}},   {2, {544, 330, 76, 26}},
    {3, {430, 420, 90, 30}},   {4, {530, 420, 96, 30}},   {5, {40, 62, 120, 26}},
    {6, {168, 62, 110, 26}},   {7, {40, 114, 80, 26}},    {8, {128, 114, 80, 26}},
    {9, {216, 114, 80, 26}},   {10, {40, 166, 120, 26}},  {11, {168, 166, 120, 26}},
    {12, {480, 140, 80, 24}},  {13, {480, 196, 80, 24}},  {14, {40, 218, 140, 26}},
    {15, {360, 84, 110, 24}},  {16, {360, 140, 110, 24}}, {17, {360, 196, 110, 24}},
    {18, {360, 262, 50, 26}},  {19, {414, 262, 50, 26}},  {20, {468, 262, 50, 26}},
    {21, {522, 262, 50, 26}},  {22, {576, 262, 50, 26}},  {26, {56, 356, 248, 20}},
    {27, {56, 296, 248, 20}},  {28, {360, 112, 248, 20}}, {29, {360, 168, 248, 20}},
    {30, {360, 224, 248, 20}}, {31, {40, 396, 110, 26}},  {32, {160, 396, 80, 26}},
    {33, {248, 396, 80, 26}},
};
const Box kExplanationBox{20, 440, 400, 28};
constexpr int32_t kKnobW = 16, kKnobH = 20;

// Each record: its control, its three looks in the parts sheet, its disabled
// look in the page (-1 none), and its label (a track or fill has none).
struct Record {
    int control;
    int cells[3];
    int disabled;
    const char* label;
    int kind;  // 0 button, 1 slider track, 2 slider fill
};
// Order matters where records share a disabled cell, because the first one draws it. The ON record
// therefore stands before OFF, and a slider's fill before its track, so a disabled slider shows
// the grey filled groove. A cell number repeated within a record means that its second and third
// looks are the same picture. Records with control -1 get a blank 40 x 20 face at the screen's
// corner.
const Record kRecords[] = {
    {1, {7, 8, 9}, -1, "タイトル", 0},
    {0, {4, 5, 6}, -1, "ヘルプ", 0},
    {2, {1, 2, 3}, -1, "終了", 0},
    {5, {10, 11, 12}, -1, "フルスクリーン", 0},
    {6, {13, 14, 15}, -1, "ウィンドウ", 0},
    {10, {25, 26, 27}, -1, "全部飛ばす", 0},
    {11, {28, 29, 30}, -1, "既読のみ", 0},
    {14, {33, 34, 34}, -1, "スイッチA ON", 0},
    {14, {31, 32, 32}, -1, "スイッチA OFF", 0},
    {26, {101, 102, 102}, 8, "", 2},
    {26, {99, 100, 100}, 8, "", 1},
    {7, {16, 17, 18}, -1, "なし", 0},
    {8, {19, 20, 21}, -1, "速い", 0},
    {9, {22, 23, 24}, -1, "普通", 0},
    {27, {97, 98, 98}, 7, "", 2},
    {27, {95, 96, 96}, 7, "", 1},
    {16, {89, 90, 90}, 5, "効果音 ON", 0},
    {16, {87, 88, 88}, 5, "効果音 OFF", 0},
    {12, {77, 78, 79}, 2, "テスト", 0},
    {29, {109, 110, 110}, 10, "", 2},
    {29, {107, 108, 108}, 10, "", 1},
    {15, {85, 86, 86}, 4, "音楽 ON", 0},
    {15, {83, 84, 84}, 4, "音楽 OFF", 0},
    {28, {105, 106, 106}, 9, "", 2},
    {28, {103, 104, 104}, 9, "", 1},
    {17, {93, 94, 94}, 6, "音声 ON", 0},
    {17, {91, 92, 92}, 6, "音声 OFF", 0},
    {13, {80, 81, 82}, 3, "テスト", 0},
    {30, {113, 114, 114}, 11, "", 2},
    {30, {111, 112, 112}, 11, "", 1},
    {18, {37, 38, 38}, 13, "声1", 0},
    {18, {35, 36, 36}, 13, "－", 0},
    {19, {41, 42, 42}, 14, "声2", 0},
    {19, {39, 40, 40}, 14, "－", 0},
    {20, {45, 46, 46}, 15, "声3", 0},
    {20, {43, 44, 44}, 15, "－", 0},
    {21, {49, 50, 50}, 16, "声4", 0},
    {21, {47, 48, 48}, 16, "－", 0},
    {22, {53, 54, 54}, 17, "声5", 0},
    {22, {51, 52, 52}, 17, "－", 0},
    {-1, {55, 56, 56}, 18, "", 0},
    {-1, {57, 58, 58}, 18, "", 0},
    {-1, {59, 60, 60}, 19, "", 0},
    {-1, {61, 62, 62}, 19, "", 0},
    {3, {71, 72, 73}, -1, "OK", 0},
    {4, {74, 75, 76}, -1, "キャンセル", 0},
    {31, {123, 124, 124}, -1, "確認 あり", 0},
    {31, {121, 122, 122}, -1, "確認 なし", 0},
    {32, {115, 116, 117}, -1, "形式1", 0},
    {33, {118, 119, 120}, -1, "形式2", 0},
};

// The position here is the cell number in set_txt.gg1, not a control number: entry 1 explains full
// screen, which is control 5. Inserting a line shifts the cells after it. Entry 0 is not drawn,
// since cell 0 covers the whole sheet, and an empty entry gives a plate without text.
const char* kExplanations[33] = {
    "",
    "画面全体で遊びます。",
    "ウィンドウで遊びます。",
    "画面効果を省きます。",
    "画面効果を速くします。",
    "画面効果をそのまま見せます。",
    "スキップで全部の文章を飛ばします。",
    "スキップで読んだ文章だけ飛ばします。",
    "シナリオのスイッチAです。",
    "自動で進む速さです。",
    "文字の出る速さです。",
    "クイックセーブとロードで確認するかどうかです。",
    "シナリオの形式1です。",
    "シナリオの形式2です。",
    "音楽を鳴らすかどうかです。",
    "音楽の音量です。",
    "効果音を鳴らすかどうかです。",
    "効果音の音量です。",
    "効果音を試しに鳴らします。",
    "音声を鳴らすかどうかです。",
    "音声の音量です。",
    "音声を試しに鳴らします。",
    "一人目の声です。",
    "二人目の声です。",
    "三人目の声です。",
    "四人目の声です。",
    "五人目の声です。",
    "",
    "設定を決めて戻ります。",
    "設定を元に戻して戻ります。",
    "ゲームを終わります。",
    "ヘルプを開きます。",
    "タイトル画面に戻ります。",
};

// Takes the screen place first, then the sheet place, then the size they share. Values are
// narrowed to 16 bits, so sheets must stay below 32768 pixels either way.
picenc::Cell CellOf(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return picenc::Cell{int16_t(dx), int16_t(dy), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
}

// Places images of the given sizes row by row in a sheet of fixed width.
class Shelf {
public:
    Shelf(int32_t width, int32_t top) : width_(width), y_(top) {}
    Box Take(int32_t w, int32_t h) {
        // A row is as high as its tallest image, and a new row starts below it. In the 1024-wide
        // parts sheet the first eleven faces reach x = 972; the next, 120 wide, would end at 1092,
        // so it goes to x 0, y 26. An image must not be wider than the sheet.
        if (x_ + w > width_) x_ = 0, y_ += row_, row_ = 0;
        const Box b{x_, y_, w, h};
        x_ += w;
        row_ = std::max(row_, h);
        return b;
    }
    // Includes the row still being filled, so it is the height the sheet needs once the last image
    // is placed.
    int32_t Bottom() const { return y_ + row_; }

private:
    int32_t width_, x_ = 0, y_, row_ = 0;
};

// Indexed by look: 0 to 2 are the three cells of a record in order, 3 is the disabled look.
const Rgba kLookColours[4] = {Rgba{60, 70, 140}, Rgba{110, 140, 235}, Rgba{235, 170, 70}, Rgba{70, 70, 80}};

// Paints one control face at its sheet place. Kinds 1 and 2 ignore the label.
void Face(Canvas& c, Box at, int kind, int look, const char* label) {
    if (kind == 0) {
        c.FillRoundRect(at.x + 1, at.y + 1, at.w - 2, at.h - 2, 8, Rgba{235, 235, 255, 230});
        c.FillRoundRect(at.x + 3, at.y + 3, at.w - 6, at.h - 6, 6, kLookColours[look]);
        // Only the 30-pixel-high OK and cancel buttons reach the larger text; their offset is (30
        // - 18) / 2 = 6, against 5 for 16-pixel text in a 26-pixel button.
        const int32_t size = at.h >= 28 ? 18 : 16;
        c.DrawTextCentred(at.x + at.w / 2, at.y + (at.h - size) / 2, size, label,
                          look == 3 ? Rgba{140, 140, 150} : kInk, kShade);
        return;
    }
    // Slider track: a groove the knob travels; the fill adds the coloured part.
    c.FillRoundRect(at.x + 4, at.y + 7, at.w - 8, 6, 3, Rgba{30, 30, 60});
    // The fill covers the groove exactly, so track and fill can be swapped or cut at the same
    // place. It uses the colours one step brighter than a button: look 0 takes entry 1, later
    // looks entry 2.
    if (kind == 2)
        c.FillRoundRect(at.x + 4, at.y + 7, at.w - 8, 6, 3,
                        look == 3 ? Rgba{90, 90, 100} : kLookColours[look == 0 ? 1 : 2]);
}

// The page: a deep blue sheet with the group titles.
Canvas PageCanvas(int32_t height) {
    // The canvas may be taller than the screen: everything below kH is left for the disabled
    // faces, which the caller paints afterwards.
    Canvas c(kW, height);
    c.FillRect(0, 0, kW, kH, Rgba{16, 20, 52});
    c.VerticalGradient(0, kH, Rgba{24, 28, 70}, Rgba{12, 14, 40});
    c.DrawText(24, 12, 24, "環境設定", Rgba{255, 240, 190}, true);
    // Only x and y of these boxes are used.
    const std::pair<Box, const char*> titles[] = {
        {{40, 42, 0, 0}, "画面"},
        {{40, 94, 0, 0}, "画面効果"},
        {{40, 146, 0, 0}, "スキップ"},
        {{40, 276, 0, 0}, "文字の速さ"},
        {{40, 336, 0, 0}, "自動の速さ"},
        {{360, 64, 0, 0}, "音楽"},
        {{360, 242, 0, 0}, "キャラクターの声"},
        {{40, 378, 0, 0}, "クイックの確認 / 形式"},
    };
    for (const auto& [at, text] : titles) c.DrawText(at.x, at.y, 16, text, Rgba{200, 200, 250});
    c.FillRoundRect(kExplanationBox.x, kExplanationBox.y, kExplanationBox.w, kExplanationBox.h, 6,
                    Rgba{8, 8, 24});
    return c;
}

}  // namespace

std::vector<tlpack::PackEntry> DrawOptionsPictures() {
    // The parts sheet and the disabled looks below the page, placed first so
    // the page knows its height.
    Shelf parts(1024, 0);
    // Starts at kH, so the disabled looks lie under the visible page in the same picture.
    Shelf disabled(kW, kH);
    std::map<int, std::pair<Box, Box>> partCells;  // cell -> (screen place, sheet place)
    std::map<int, std::pair<Box, Box>> disabledCells;
    // A face whose place is reserved but not yet painted, because the canvas heights are known
    // only when both shelves are full.
    struct Pending {
        Box sheet;
        int kind, look;
        const char* label;
    };
    std::vector<Pending> partFaces, disabledFaces;
    for (const Record& r : kRecords) {
        // A control missing from the table makes at() throw, so each number used in a record needs
        // a box.
        const Box place = r.control >= 0 ? kControls.at(r.control) : Box{0, 0, 40, 20};
        for (int look = 0; look < 3; ++look) {
            // Skips looks that share a cell: with {33, 34, 34} the third look finds cell 34 taken,
            // and the face drawn is that of look 1.
            if (partCells.count(r.cells[look])) continue;
            const Box sheet = parts.Take(place.w, place.h);
            partCells[r.cells[look]] = {place, sheet};
            partFaces.push_back({sheet, r.kind, look, r.label});
        }
        if (r.disabled >= 0 && !disabledCells.count(r.disabled)) {
            const Box sheet = disabled.Take(place.w, place.h);
            disabledCells[r.disabled] = {place, sheet};
            disabledFaces.push_back({sheet, r.kind, 3, r.label});
        }
    }
    for (int look = 0; look < 4; ++look) {
        const Box sheet = parts.Take(kKnobW, kKnobH);
        // The slider knob's four looks take cells 135 to 138, the last being the disabled one.
        // Their screen place is 0, 0, as a knob has no fixed position.
        partCells[135 + look] = {Box{0, 0, kKnobW, kKnobH}, sheet};
        partFaces.push_back({sheet, 3, look, ""});
    }

    Canvas sheet(1024, parts.Bottom());
    for (const Pending& p : partFaces) {
        if (p.kind == 3) {
            sheet.FillRoundRect(p.sheet.x + 1, p.sheet.y + 1, kKnobW - 2, kKnobH - 2, 5, Rgba{245, 245, 255});
            sheet.FillRoundRect(p.sheet.x + 3, p.sheet.y + 3, kKnobW - 6, kKnobH - 6, 4,
                                kLookColours[p.look]);
        } else {
            Face(sheet, p.sheet, p.kind, p.look, p.label);
        }
    }
    picenc::Rle32Options partOptions;
    partOptions.alpha = true;
    // Cells 0 to 138. Numbers that no record uses, such as 63 to 70 and 125 to 134, keep this 1 x
    // 1 filler so that the others stay at their own index.
    partOptions.cells.assign(139, CellOf(0, 0, 0, 0, 1, 1));
    partOptions.cells[0] = CellOf(0, 0, 0, 0, sheet.Width(), sheet.Height());
    for (const auto& [n, cell] : partCells)
        partOptions.cells[size_t(n)] =
            CellOf(cell.first.x, cell.first.y, cell.second.x, cell.second.y, cell.second.w, cell.second.h);

    Canvas page = PageCanvas(disabled.Bottom());
    for (const Pending& p : disabledFaces) Face(page, p.sheet, p.kind, 3, p.label);
    picenc::Rle32Options pageOptions;
    // Cells 0 to 19: 0 is the whole picture, 1 the visible page, 12 the explanation plate, and the
    // rest the disabled looks. A record must therefore not use 0, 1 or 12 as its disabled cell,
    // nor a number above 19.
    pageOptions.cells.assign(20, CellOf(0, 0, 0, 0, 1, 1));
    pageOptions.cells[0] = CellOf(0, 0, 0, 0, page.Width(), page.Height());
    pageOptions.cells[1] = CellOf(0, 0, 0, 0, kW, kH);
    for (const auto& [n, cell] : disabledCells)
        pageOptions.cells[size_t(n)] =
            CellOf(cell.first.x, cell.first.y, cell.second.x, cell.second.y, cell.second.w, cell.second.h);
    const Box& e = kExplanationBox;
    // Source and screen place are the same, so this cell is the empty plate just as the page shows
    // it.
    pageOptions.cells[12] = CellOf(e.x, e.y, e.x, e.y, e.w, e.h);

    // One row per entry of kExplanations; row 0 stays unpainted, which keeps row, entry and cell
    // number equal.
    Canvas texts(e.w, e.h * 33);
    picenc::Rle32Options textOptions;
    textOptions.cells.push_back(CellOf(0, 0, 0, 0, texts.Width(), texts.Height()));
    for (int i = 1; i <= 32; ++i) {
        texts.FillRoundRect(0, e.h * i, e.w, e.h, 6, Rgba{8, 8, 24});
        texts.DrawText(10, e.h * i + 6, 16, kExplanations[i], Rgba{240, 240, 210});
        // Each line has the same screen place and differs only in its sheet row: cell 28 is cut
        // from y = 28 * 28 = 784.
        textOptions.cells.push_back(CellOf(e.x, e.y, 0, e.h * i, e.w, e.h));
    }

    std::vector<tlpack::PackEntry> out;
    out.push_back({"op_h.gg1", picenc::EncodeRle32(page.Image(), pageOptions)});
    out.push_back({"op_p.gg3", picenc::EncodeRle32(sheet.Image(), partOptions)});
    out.push_back({"set_txt.gg1", picenc::EncodeRle32(texts.Image(), textOptions)});
    // Each pixel holds the number of the control under it. Right and bottom edges are excluded: on
    // row 330, x 360 to 443 give control 0 and x 444 gives 255. The boxes do not overlap, so the
    // order of the search does not matter.
    out.push_back({"op_s.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                       for (const auto& [control, b] : kControls)
                           if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h)
                               return uint8_t(control);
                       // 255 means no control, so it cannot serve as a control number.
                       return uint8_t(255);
                   })});
    return out;
}

}  // namespace tldemo
