// Bitmaps the engine draws into: 32-bit BGRX and 8-bit palette bitmaps, rows from
// the top, and 1-bit masks (bit 1 = white = transparent, most significant bit the
// leftmost pixel, rows padded to 32 bits). The raster operations keep the numbers and
// the meanings the game code was written against (SRCCOPY, SRCAND, SRCPAINT,
// PATINVERT, BLACKNESS); every operation is clipped to both bitmaps, so a rectangle
// partly or wholly outside either one only touches what lies inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace plat {

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

enum class PixelFormat : uint8_t { None = 0, Mono1 = 1, Indexed8 = 8, Bgrx32 = 32 };

// Raster operations, by their Windows numbers.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t BLACKNESS = 0x00000042;

// Stretch modes.
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Largest width or height a bitmap may have; sizes are checked before any allocation.
inline constexpr int32_t kMaxBitmapSide = 16384;

class Bitmap {
public:
    Bitmap() = default;
    ~Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    // Each form frees what the bitmap held before. The new pixels are all zero:
    // black, and for a mask wholly opaque. Sizes <= 0 or above kMaxBitmapSide fail.
    bool Create32(int32_t width, int32_t height);
    // palette: 256 entries, or null for an all-black table.
    bool Create8(int32_t width, int32_t height, const RGBQUAD* palette);
    // Colour table {black, white}.
    bool CreateMask(int32_t width, int32_t height);
    // A 32-bit view of memory owned elsewhere (the window image); stride in bytes.
    bool Attach32(int32_t width, int32_t height, int32_t stride, uint8_t* bits);
    void Destroy();

    bool IsCreated() const { return format_ != PixelFormat::None; }
    PixelFormat Format() const { return format_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Stride() const { return stride_; }
    RECT Bounds() const { return RECT{0, 0, width_, height_}; }
    uint8_t* Bits() { return bits_; }
    const uint8_t* Bits() const { return bits_; }
    uint8_t* Row(int32_t y) { return bits_ + int64_t(y) * stride_; }
    const uint8_t* Row(int32_t y) const { return bits_ + int64_t(y) * stride_; }

    // Colour table (256 entries at 8 bits, 2 for a mask, none at 32 bits).
    const RGBQUAD* Palette() const { return palette_.empty() ? nullptr : palette_.data(); }
    int PaletteSize() const { return int(palette_.size()); }
    // The reserved byte is stored as 0. Entries beyond the table are ignored.
    void SetColorTable(int first, int count, const RGBQUAD* entries);

    // Pixel value of the bitmap's format for a colour: BGRX at 32 bits, the nearest
    // table entry otherwise (black/white for a mask).
    uint32_t ColorToPixel(COLORREF colour) const;
    // Colour of a pixel as a COLORREF (red low); (x, y) must be inside.
    COLORREF GetPixel(int32_t x, int32_t y) const;
    // Stored value of a pixel: BGRX (fourth byte written 0), a table index, a mask bit.
    // Inline: text and tools set glyphs a pixel at a time.
    void SetPixelValue(int32_t x, int32_t y, uint32_t value);
    uint32_t GetPixelValue(int32_t x, int32_t y) const;

    // Bytes of one row for a width at a depth: 32 bits 4w, 8 bits w rounded up to 4,
    // a mask ((w + 31) / 32) * 4.
    static int64_t RowBytes(PixelFormat format, int32_t width);

private:
    bool Allocate(PixelFormat format, int32_t width, int32_t height);

    // The pixels a bitmap owns. Large planes are whole pages of their own straight
    // from the system: they come zeroed without being written, pages nothing has
    // drawn into yet take no memory, and freeing one gives it back at once (from the
    // shared heap a freed picture would stay resident among live ones).
    class Storage {
    public:
        Storage() = default;
        ~Storage() { Release(); }
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;
        Storage(Storage&& other) noexcept { *this = std::move(other); }
        Storage& operator=(Storage&& other) noexcept;
        // Zeroed bytes; false (and empty) when the memory cannot be had.
        bool Allocate(size_t bytes);
        void Release();
        uint8_t* Data() const { return data_; }
        bool Empty() const { return data_ == nullptr; }

    private:
        uint8_t* data_ = nullptr;
        size_t bytes_ = 0;
        bool mapped_ = false;
    };

    PixelFormat format_ = PixelFormat::None;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    uint8_t* bits_ = nullptr;
    Storage storage_;
    std::vector<RGBQUAD> palette_;
};

// A clip region as a list of rectangles. Added rectangles are split so that the
// list never overlaps itself: an operation that is not idempotent (PATINVERT) still
// touches each pixel once.
class ClipRegion {
public:
    ClipRegion() = default;
    explicit ClipRegion(const RECT& rect) { AddRect(rect); }
    void AddRect(const RECT& rect);
    void Clear() { rects_.clear(); }
    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<RECT>& Rects() const { return rects_; }
    bool Contains(int32_t x, int32_t y) const;

private:
    std::vector<RECT> rects_;
};

// Intersection of two rectangles; empty (all zero) when they do not meet.
RECT IntersectRects(const RECT& a, const RECT& b);

// Block transfer of w × h pixels from (sx, sy) of src to (dx, dy) of dst with a raster
// operation. src may be dst itself (overlap is handled as a whole-block copy); it is
// ignored by BLACKNESS and PATINVERT, which use brushColour as the pattern. Formats:
// equal formats work on the stored values (8-bit indices, mask bits); into a 32-bit
// bitmap an 8-bit source is looked up in its table and a mask bit 1 becomes white
// (0xFFFFFF), 0 black; into a mask or 8-bit bitmap a colour is matched to the nearest
// table entry. Returns false when nothing could be drawn (no bitmap, empty area).
bool BitBlt(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap* src, int32_t sx,
            int32_t sy, uint32_t rop, COLORREF brushColour = 0, const ClipRegion* clip = nullptr);

// The masked copy in one pass: what BitBlt of `mask` with SRCAND followed by BitBlt of
// `colour` with SRCPAINT leaves, each destination pixel read and written once. colour
// (32-bit) and mask (1-bit) have the same size and share the source position; a
// destination of another format falls back to the two transfers. With maskOut the
// mask is also ANDed into it at the same place (BitBlt with SRCAND), in the same rows
// when maskOut is a mask of the destination's size. Returns whether dst was drawn.
bool MaskedPaint(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& colour,
                 const Bitmap& mask, int32_t sx, int32_t sy, const ClipRegion* clip = nullptr,
                 Bitmap* maskOut = nullptr);

// Stretches the source rectangle (sx, sy, sw, sh) onto (dx, dy, dw, dh); a negative
// width or height on one side mirrors. HALFTONE filters 32-bit results (area average
// when shrinking, bilinear when enlarging, exact replication at exactly 2×);
// COLORONCOLOR and every non-32-bit destination take the nearest source pixel.
// Source samples are clamped to the source bitmap, writes clipped to the destination.
bool StretchBlt(Bitmap& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Bitmap& src, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop, int stretchMode,
                const ClipRegion* clip = nullptr);

inline uint32_t Bitmap::GetPixelValue(int32_t x, int32_t y) const {
    const uint8_t* row = Row(y);
    switch (format_) {
        case PixelFormat::Bgrx32: {
            uint32_t v;
            std::memcpy(&v, row + size_t(x) * 4, 4);
            return v & 0x00FFFFFF;
        }
        case PixelFormat::Indexed8: return row[x];
        case PixelFormat::Mono1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        default: return 0;
    }
}

inline void Bitmap::SetPixelValue(int32_t x, int32_t y, uint32_t value) {
    uint8_t* row = Row(y);
    switch (format_) {
        case PixelFormat::Bgrx32: {
            const uint32_t v = value & 0x00FFFFFF;
            std::memcpy(row + size_t(x) * 4, &v, 4);
            break;
        }
        case PixelFormat::Indexed8: row[x] = uint8_t(value); break;
        case PixelFormat::Mono1: {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            if (value & 1)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= uint8_t(~bit);
            break;
        }
        default: break;
    }
}

}  // namespace plat
