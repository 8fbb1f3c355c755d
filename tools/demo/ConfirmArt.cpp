/*
 * Draws the confirmation screen's question boxes and buttons and computes the mask that maps
 * screen pixels to buttons. All three take their positions from ConfirmLayout, so a change there
 * moves the drawn box, the cells and the hit areas together. Question and Buttons draw on a
 * Canvas, list the cells and encode with alpha, while HitMask works from coordinates alone.
 * DrawConfirmPictures collects the results as named pack entries.
 */
#include "tools/demo/ConfirmArt.h"

#include <string>

#include "tools/demo/Canvas.h"

namespace tldemo {

namespace {

using L = ConfirmLayout;
constexpr int32_t kW = 640, kH = 480;
const Rgba kInk{255, 250, 235}, kShade{10, 10, 30};

// The first pair is the place on the screen, the second the place in the picture. Values are
// narrowed to 16 bits, so they must fit that range.
picenc::Cell CellOf(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    return picenc::Cell{int16_t(dx), int16_t(dy), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
}

// A 640x480 picture, black (transparent) but for the question box; cell 1 is the box.
tlpack::PackEntry Question(const std::string& name, const std::string& line1, const std::string& line2) {
    Canvas c(kW, kH);
    c.FillRoundRect(L::kBoxX, L::kBoxY, L::kBoxW, L::kBoxH, 16, Rgba{235, 225, 255});
    // Inset by four pixels, so the lighter shape beneath remains as a rim.
    c.FillRoundRect(L::kBoxX + 4, L::kBoxY + 4, L::kBoxW - 8, L::kBoxH - 8, 13, Rgba{28, 34, 92});
    c.DrawTextCentred(kW / 2, L::kBoxY + 28, 24, line1, kInk, kShade, true);
    // An empty second line is skipped and the first keeps its height. The lines start at y = 178
    // and 214, clear of the buttons at 260.
    if (!line2.empty()) c.DrawTextCentred(kW / 2, L::kBoxY + 64, 18, line2, kInk, kShade);
    // With alpha: the box's rounded edges blend into the game picture.
    picenc::Rle32Options options;
    options.alpha = true;
    options.cells = {CellOf(0, 0, 0, 0, kW, kH),
                     CellOf(L::kBoxX, L::kBoxY, L::kBoxX, L::kBoxY, L::kBoxW, L::kBoxH)};
    return {name, picenc::EncodeRle32(c.Image(), options)};
}

// Rows of the sheet: yes then no; columns: normal, hover, pressed. Cells 1..3 are
// yes's looks, 4..6 no's, each placed where its button sits.
tlpack::PackEntry Buttons() {
    Canvas c(L::kButtonW * 3, L::kButtonH * 2);
    const Rgba faces[3] = {Rgba{70, 80, 150}, Rgba{120, 150, 240}, Rgba{240, 190, 90}};
    const char* labels[2] = {"はい", "いいえ"};
    picenc::Rle32Options options;
    // Cell 0 is the whole sheet, which makes a look's cell 1 + 3 * button + look: the pressed "no"
    // is 1 + 3 + 2 = 6. The loops must keep this order.
    options.cells.push_back(CellOf(0, 0, 0, 0, L::kButtonW * 3, L::kButtonH * 2));
    for (int b = 0; b < 2; ++b) {
        for (int look = 0; look < 3; ++look) {
            const int32_t x = look * L::kButtonW, y = b * L::kButtonH;
            c.FillRoundRect(x + 2, y + 2, L::kButtonW - 4, L::kButtonH - 4, 10, Rgba{250, 250, 255});
            c.FillRoundRect(x + 4, y + 4, L::kButtonW - 8, L::kButtonH - 8, 8, faces[look]);
            c.DrawTextCentred(x + L::kButtonW / 2, y + 5, 20, labels[b], kInk, kShade, true);
            // The three looks of a button share one screen position and differ only in their
            // source, so changing the cell swaps the look in place.
            options.cells.push_back(
                CellOf(b == 0 ? L::kYesX : L::kNoX, L::kButtonY, x, y, L::kButtonW, L::kButtonH));
        }
    }
    options.alpha = true;
    return {"kakunin.gg1", picenc::EncodeRle32(c.Image(), options)};
}

tlpack::PackEntry HitMask() {
    // Button 0 (yes) and 1 (no) over their looks, 255 (none) elsewhere.
    return {"kak_mask.GGD", picenc::EncodeValueMap(kW, kH, [](int32_t x, int32_t y) {
                // Ranges exclude their far end: rows 260..289 count, with columns 180..299 for yes
                // and 340..459 for no. The 40 pixels between them belong to neither button.
                if (y < L::kButtonY || y >= L::kButtonY + L::kButtonH) return uint8_t(255);
                if (x >= L::kYesX && x < L::kYesX + L::kButtonW) return uint8_t(0);
                if (x >= L::kNoX && x < L::kNoX + L::kButtonW) return uint8_t(1);
                return uint8_t(255);
            })};
}

}  // namespace

std::vector<tlpack::PackEntry> DrawConfirmPictures() {
    std::vector<tlpack::PackEntry> out;
    out.push_back(Question("end_k.gg3", "ゲームを終了しますか？", ""));
    out.push_back(Question("tit_k.gg3", "タイトルに戻ります", "よろしいですか？"));
    out.push_back(Question("q_save.gg3", "セーブを行いました。", ""));
    out.push_back(Question("q_load.gg3", "ロードしますか？", ""));
    out.push_back(Buttons());
    out.push_back(HitMask());
    return out;
}

}  // namespace tldemo
