// The one off-screen image of the engine: a 32- or 8-bit picture with an optional
// 1-bit transparency mask, an optional alpha plane (maskless 32-bit surfaces only)
// and the sprite-cell table the picture reader fills. Black (red, green and blue all
// 0) is the transparent colour everywhere: masks built from pixels make black
// transparent, and filling with black makes the mask transparent. A fresh surface is
// black with a wholly opaque mask.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"

struct CSurfaceSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

// A sprite cell: the rectangle (sx, sy, width, height) of the picture and the place
// (dx, dy) where its author means it to be drawn.
struct SpriteCell {
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t sx = 0;
    int16_t sy = 0;
    int16_t width = 0;
    int16_t height = 0;
};

class CSurface {
public:
    static constexpr int kMaxCells = 512;

    CSurface();
    virtual ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    void Destroy();
    // Both forms free what the surface held before. Sizes <= 0 or above 16384 fail.
    bool Create32(int32_t width, int32_t height, bool noMask);
    // Create32 and then what Fill(0, 0, 0) leaves: black and, with a mask, wholly
    // transparent. The colour plane is left as creation zeroed it, so a large one
    // takes no memory until something is drawn into it.
    bool CreateBlack32(int32_t width, int32_t height, bool noMask);
    // A maskless 32-bit surface drawing straight into the pixels of `pixels` (the
    // window image); that bitmap must outlive the view or be attached again.
    bool AttachView(plat::Bitmap& pixels);
    // palette: 256 entries of blue, green, red, reserved (stored as 0).
    bool Create8(int32_t width, int32_t height, const plat::RGBQUAD* palette);
    bool AllocAlpha(int32_t width, int32_t height, bool zeroFill);

    CSurfaceSize GetSize() const;
    uint8_t GetBitsPerPixel() const { return bitsPerPixel; }
    bool HasMask() const { return maskBitmap.IsCreated(); }
    bool IsMaskless() const { return noMask != 0; }
    // An alpha plane that covers the whole surface.
    bool HasAlphaPlane() const;

    void Fill(uint8_t r, uint8_t g, uint8_t b);
    void FillRect(const plat::RECT& rect, plat::COLORREF colour);
    void FillRectRGB(const plat::RECT& rect, uint8_t r, uint8_t g, uint8_t b);
    void FillRectRemask(const plat::RECT& rect, uint8_t r, uint8_t g, uint8_t b);

    plat::RECT* Copy(plat::RECT* outRect, plat::POINT dst, const CSurface* src, const plat::RECT* srcRect);
    plat::RECT* CopyTransparent(plat::RECT* outRect, plat::POINT dst, const CSurface* src,
                                const plat::RECT* srcRect);
    void CopyWithAlpha(plat::POINT dst, const CSurface* src, const plat::RECT* srcRect);
    void AlphaBlendFrom(int32_t dx, int32_t dy, int32_t width, int32_t height, const CSurface* src,
                        int32_t sx, int32_t sy);
    void StretchFrom(const CSurface* src, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0,
                     int32_t dy0, int32_t dx1, int32_t dy1);
    // Clips a copy of srcRect of src to (*dst) of this surface; false when nothing is
    // left. The rectangle comes back normalised with the clipped size.
    bool ClipRects(plat::POINT* dst, const CSurface* src, plat::RECT* srcRect) const;
    // New 1-bit bitmap of the rectangle: bit 1 where the pixel is black. Parts of the
    // rectangle outside the surface read as black.
    bool MakeMaskBitmap(int32_t x0, int32_t y0, int32_t x1, int32_t y1, plat::Bitmap* out) const;

    void BltToDC(plat::DC* dc, const plat::RECT* srcRect, plat::POINT dst) const;
    void MaskedBltToDC(plat::DC* dc, const plat::RECT* srcRect, plat::POINT dst) const;

    int32_t DrawText(int32_t x, int32_t y, plat::COLORREF colour, plat::Font* font, int32_t size,
                     const char* text, bool supersampled);
    int32_t DrawTextRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, plat::Font* font, int32_t size,
                        const char* text, bool supersampled);
    int32_t DrawTextSpaced(int32_t x, int32_t y, plat::COLORREF colour, plat::Font* font, int32_t size,
                           const char* text, bool supersampled, int32_t spacing);
    int32_t DrawTextSpacedRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, plat::Font* font,
                              int32_t size, const char* text, bool supersampled, int32_t spacing);
    int32_t DrawTextShadow(int32_t x, int32_t y, plat::COLORREF colour, plat::COLORREF shadowColour,
                           plat::Font* font, int32_t size, const char* text, bool shadow);
    int32_t DrawTextAA(int32_t x, int32_t y, plat::COLORREF colour, plat::COLORREF shadowColour,
                       plat::Font* font, int32_t size, const char* text, bool shadow);

    // Direct access for the decoders, effects and tests.
    plat::Bitmap& ColourBitmap() { return colourBitmap; }
    const plat::Bitmap& ColourBitmap() const { return colourBitmap; }
    plat::Bitmap& MaskBitmap() { return maskBitmap; }
    const plat::Bitmap& MaskBitmap() const { return maskBitmap; }
    uint8_t* GetBits() { return colourBitmap.Bits(); }
    const uint8_t* GetBits() const { return colourBitmap.Bits(); }
    int32_t GetStride() const { return colourBitmap.Stride(); }
    uint8_t* GetMaskBits() { return maskBitmap.Bits(); }
    const uint8_t* GetMaskBits() const { return maskBitmap.Bits(); }
    int32_t GetMaskStride() const { return maskBitmap.Stride(); }
    // Alpha plane: width × height bytes from the top, 0 transparent, 255 opaque.
    uint8_t* GetAlpha() { return alphaPlane.get(); }
    const uint8_t* GetAlpha() const { return alphaPlane.get(); }
    bool IsMaskTransparent(int32_t x, int32_t y) const;

    // Sprite cells, filled by the picture reader.
    uint32_t lastCellIndex = 0;
    std::array<SpriteCell, kMaxCells> cells{};

private:
    bool CreateMaskPlane(int32_t width, int32_t height);
    // rect must lie inside the surface.
    void FillColourRect(const plat::RECT& rect, plat::COLORREF colour);
    void FillMaskRect(const plat::RECT& rect, bool transparent);
    void RebuildMask(const plat::RECT& rect);
    int32_t DrawTextWalk(int32_t x, int32_t y, plat::COLORREF colour, plat::Font* font, int32_t size,
                         const char* text, bool supersampled, int32_t spacing);

    uint8_t bitsPerPixel = 0;
    plat::Bitmap colourBitmap;
    plat::Bitmap maskBitmap;
    uint8_t noMask = 0;
    std::unique_ptr<uint8_t[]> alphaPlane;
    int64_t alphaSize = 0;
};

// The game treats every font as fixed pitch: byte count × size / 2.
int32_t CharAdvance(plat::DC* dc, const char* text, int32_t byteCount, int32_t size);
// Text drawn at twice the size and averaged down 2 × 2 into the context's bitmap at
// (x, y); 0, or -1 when a temporary cannot be made (nothing is drawn then).
int TextOutSupersampled(plat::DC* dc, int32_t x, int32_t y, const char* text, int32_t byteCount);
