/*
 * Holds drawing state between calls and feeds it to the free blit and text functions of the same
 * namespace. The setters built on std::exchange return the old value, so a caller can put it back
 * after drawing. The drawing calls do nothing without a target and pass GetClipRegion along, so a
 * clip stays in force until the next SelectClipRegion.
 */
#include "platform/gfx/DC.h"

#include <utility>

namespace plat {

Font* DC::SelectFont(Font* font) { return std::exchange(font_, font); }
COLORREF DC::SetTextColor(COLORREF c) { return std::exchange(textColour_, c); }
COLORREF DC::SetBkColor(COLORREF c) { return std::exchange(bkColour_, c); }
int DC::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
uint32_t DC::SetTextAlign(uint32_t align) { return std::exchange(textAlign_, align); }
COLORREF DC::SetBrushColor(COLORREF c) { return std::exchange(brushColour_, c); }
int DC::SetStretchBltMode(int mode) { return std::exchange(stretchMode_, mode); }

void DC::SelectClipRegion(const ClipRegion* region) {
    // This flag, not the contents of clip_, decides whether GetClipRegion returns null, which text
    // drawing takes as unclipped.
    hasClip_ = region != nullptr;
    clip_ = region ? *region : ClipRegion();
}

bool DC::BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap* src, int32_t sx, int32_t sy,
                uint32_t rop) {
    if (!target_) return false;
    return plat::BitBlt(*target_, x, y, w, h, src, sx, sy, rop, brushColour_, GetClipRegion());
}

bool DC::PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
    return BitBlt(x, y, w, h, nullptr, 0, 0, rop);
}

bool DC::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, uint32_t rop) {
    if (!target_) return false;
    return plat::StretchBlt(*target_, x, y, w, h, src, sx, sy, sw, sh, rop, stretchMode_, GetClipRegion());
}

void DC::FillSolidRect(const RECT& rect, COLORREF colour) {
    if (!target_) return;
    // A solid fill is BLACKNESS followed by an OR of the colour: both keep the clip.
    plat::BitBlt(*target_, rect.left, rect.top, rect.Width(), rect.Height(), nullptr, 0, 0, BLACKNESS, 0,
                 GetClipRegion());
    // The black pass left zeros, and PATINVERT XORs the colour onto them, which gives the colour
    // itself. The colour goes in as an argument, so brushColour_ stays as selected.
    plat::BitBlt(*target_, rect.left, rect.top, rect.Width(), rect.Height(), nullptr, 0, 0, PATINVERT, colour,
                 GetClipRegion());
}

bool DC::SetDIBitsToDevice(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* bgrx, int32_t stride) {
    if (!target_ || !bgrx || w <= 0 || h <= 0 || stride < w * 4) return false;
    Bitmap view;
    if (!view.Attach32(w, h, stride, const_cast<uint8_t*>(bgrx))) return false;
    return plat::BitBlt(*target_, x, y, w, h, &view, 0, 0, SRCCOPY, 0, GetClipRegion());
}

bool DC::TextOut(int32_t x, int32_t y, const char* text, int len) {
    if (!target_) return false;
    if (!font_) return true;
    if (bkMode_ == OPAQUE) {
        // Filled before the glyphs go on, or it would cover them. Three advances of 8 in a cell of
        // 16 at (10, 20) fill (10, 20) to (34, 36).
        const SIZE extent = GetTextExtent(text, len);
        FillSolidRect(RECT{x, y, x + extent.cx, y + extent.cy}, bkColour_);
    }
    DrawTextToBitmap(*target_, x, y, text, len, textColour_, *font_, GetClipRegion());
    return true;
}

SIZE DC::GetTextExtent(const char* text, int len) const {
    if (!font_) return SIZE{};
    return plat::GetTextExtent(*font_, text, len);
}

}  // namespace plat
