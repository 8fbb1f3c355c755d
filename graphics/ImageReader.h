// Picture decoders. Three picture formats and one animation container reach the
// engine, and the content alone tells them apart (names and extensions never do):
//  - "256G": an 8-bit palette picture, LZSS-compressed;
//  - "FULL": a 24-bit picture in 3-byte units with runs and back-references;
//  - an untagged 32-bit picture with a 48-byte header, optional alpha and cells;
//  - ".GAD": animation definitions followed by a tagged frame sheet.
//
// Every read is bounded by the entry: a picture whose size is out of range, or
// whose entry could not fill its declared size even at the format's densest code,
// is refused before anything is allocated. Back-references before the first
// pixel read black and runs that reach past the picture's end are cut there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/AnimSlot.h"
#include "platform/gfx/Bitmap.h"

class CFile;
class CSurface;

// A picture entry being read: positions count from the entry's first byte.
class ImageStream {
public:
    virtual ~ImageStream() = default;
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual int64_t Tell() const = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Length() const = 0;
    int64_t Remaining() const { return Length() > Tell() ? Length() - Tell() : 0; }
};

class MemoryImageStream : public ImageStream {
public:
    MemoryImageStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit MemoryImageStream(const std::vector<uint8_t>& bytes)
        : MemoryImageStream(bytes.data(), bytes.size()) {}
    size_t Read(void* buffer, size_t size) override;
    int64_t Tell() const override { return int64_t(pos_); }
    bool Seek(int64_t position) override;
    int64_t Length() const override { return int64_t(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// An open packed entry (a windowed CFile) as a picture stream.
class FileImageStream : public ImageStream {
public:
    explicit FileImageStream(CFile& file) : file_(file) {}
    size_t Read(void* buffer, size_t size) override;
    int64_t Tell() const override;
    bool Seek(int64_t position) override;
    int64_t Length() const override;

private:
    CFile& file_;
};

namespace imagefmt {

inline constexpr int32_t kMaxSide = 16384;
inline constexpr int kKind256G = 0;
inline constexpr int kKindFull = 2;
inline constexpr int kKindOther = 255;

// The fixed part of a "256G" picture: its size and palette. The pixels are
// stride x height indices, rows from the top, each row padded to the stride.
struct Header256G {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::array<plat::RGBQUAD, 256> palette{};
    size_t PixelBytes() const { return size_t(stride) * size_t(height); }
};

// The header of a "256G" picture (after its tag); false for a size out of range
// or one the rest of the entry could never fill.
bool Read256GHeader(ImageStream& stream, Header256G& out);
// The rest of the stream, read once so that the decoders work from memory; the
// buffer grows with what was actually read, never with what a field claims.
std::vector<uint8_t> ReadRest(ImageStream& stream);
// LZSS data into all `size` bytes of `out`: what the data does not reach is 0.
// Returns the number of bytes the data produced.
size_t LzssDecode(const uint8_t* data, size_t dataSize, uint8_t* out, size_t size);

inline int64_t StrideFull(int32_t width) { return (int64_t(width) * 3 + 3) / 4 * 4; }
// The unit code of a "FULL" picture into all `size` bytes of `area`: what the
// code does not reach is 0. Returns the number of bytes the code produced.
size_t FullDecodeUnits(const uint8_t* data, size_t dataSize, uint8_t* area, size_t size);

// Decoded rows into a masked 32-bit surface of the picture's size, pixels and
// mask in one pass, black (blue, green and red 0) transparent:
//  - `indices`: an index a pixel, rows `stride` bytes apart, through the palette
//    (256 entries);
//  - `area`: blue, green, red a pixel, rows `stride` bytes apart.
void PaletteToSurface(const uint8_t* indices, int64_t stride, const plat::RGBQUAD* palette, CSurface& s);
void UnitsToSurface(const uint8_t* area, int64_t stride, CSurface& s);

// Pixel codes of the untagged picture into `count` BGRA pixels (zero on entry).
void Rle32DecodePixels(const uint8_t* data, size_t size, uint32_t* pixels, size_t count, int32_t width);

}  // namespace imagefmt

class CImageReader {
public:
    CImageReader() = default;
    virtual ~CImageReader() = default;

    // 0 "256G", 2 "FULL", 255 anything else ("HIGH" included); reads four bytes.
    static int ReadImageKind(ImageStream& stream);
    static bool IsGadStream(ImageStream& stream);

    // "256G" or "FULL", always as a new 32-bit masked surface; null otherwise.
    CSurface* ReadTaggedImage(ImageStream& stream);
    // "256G" only, as the 8-bit surface itself (pixel values used as numbers).
    CSurface* Read256GRaw(ImageStream& stream);
    CSurface* Read256G(ImageStream& stream);  // after the tag
    CSurface* ReadFull(ImageStream& stream);  // after the tag
    // The untagged 32-bit picture.
    CSurface* ReadRle32(ImageStream& stream);
    // A ".GAD" file: definitions into `definitions` (at most 16 of at most 32
    // frames; the rest is read past), each recording `vramSlot`; the frame sheet
    // is the result.
    CSurface* ReadGad(ImageStream& stream, CAnimSlot* definitions, int32_t vramSlot);
};
