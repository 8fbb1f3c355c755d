// A drawing context on a bitmap: the state the game's GDI calls carry between them
// (selected font, text and background colours, background mode, brush, stretch mode,
// clip region) around the bitmap service's operations. It owns nothing it is given.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"

namespace plat {

inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_LEFT = 0;

class DC {
public:
    DC() = default;
    explicit DC(Bitmap* target) : target_(target) {}

    Bitmap* Target() const { return target_; }
    void SetTarget(Bitmap* target) { target_ = target; }

    Font* SelectFont(Font* font);  // returns the previous font
    Font* GetFont() const { return font_; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return bkColour_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    uint32_t SetTextAlign(uint32_t align);
    uint32_t GetTextAlign() const { return textAlign_; }
    COLORREF SetBrushColor(COLORREF c);
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return stretchMode_; }
    // Null removes the clip; the region is copied.
    void SelectClipRegion(const ClipRegion* region);
    const ClipRegion* GetClipRegion() const { return hasClip_ ? &clip_ : nullptr; }

    bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap* src, int32_t sx, int32_t sy,
                uint32_t rop);
    bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DC& src, int32_t sx, int32_t sy,
                uint32_t rop) {
        return BitBlt(x, y, w, h, src.Target(), sx, sy, rop);
    }
    bool PatBlt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
    bool StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, uint32_t rop);
    void FillSolidRect(const RECT& rect, COLORREF colour);
    // 32-bit BGRX rows from the top (stride bytes apart) written at (x, y), converted
    // to the target's format.
    bool SetDIBitsToDevice(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* bgrx, int32_t stride);

    // Text in the selected font; without a font nothing is drawn. OPAQUE fills the
    // text's extent with the background colour first. Returns false without a target.
    bool TextOut(int32_t x, int32_t y, const char* text, int len);
    SIZE GetTextExtent(const char* text, int len) const;

private:
    Bitmap* target_ = nullptr;
    Font* font_ = nullptr;
    COLORREF textColour_ = 0;
    COLORREF bkColour_ = 0x00FFFFFF;
    int bkMode_ = OPAQUE;
    uint32_t textAlign_ = TA_TOP | TA_LEFT;
    COLORREF brushColour_ = 0x00FFFFFF;
    int stretchMode_ = COLORONCOLOR;
    ClipRegion clip_;
    bool hasClip_ = false;
};

}  // namespace plat
