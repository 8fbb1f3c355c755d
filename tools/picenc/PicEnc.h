// Picture encoders for the engine's picture formats: the LZSS palette picture
// ("256G"), the 24-bit unit-code picture ("FULL"), the untagged 32-bit picture
// with its pixel codes, alpha and sprite cells, ".GAD" animation files with their
// frame sheet, and 8-bit BMP rule masks. Tests use them to make fixtures; the
// command tlpicenc wraps them for PNG input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picenc {

using Bytes = std::vector<uint8_t>;

// An image in memory: width x height pixels of four bytes (blue, green, red,
// alpha), rows from the top, no padding.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    Bytes bgra;

    Image() = default;
    Image(int32_t w, int32_t h) : width(w), height(h), bgra(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int32_t x, int32_t y) { return &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* At(int32_t x, int32_t y) const {
        return &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
    void Set(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
        uint8_t* p = At(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
};

void PutU16(Bytes& out, uint32_t v);
void PutU32(Bytes& out, uint32_t v);

// ---- "256G" ---------------------------------------------------------------

// Okumura-style LZSS with a 4096-byte zero ring written from 4078 on; matches of
// 3..18 bytes found through hash chains, including matches into the zero ring.
Bytes LzssCompress(const uint8_t* data, size_t size);

// Row stride of an 8-bit picture: the width raised to a multiple of 4.
inline int32_t Stride8(int32_t width) { return ((width - 1) / 4 + 1) * 4; }

struct Palette8 {
    std::array<uint8_t, 1024> bgrx{};  // 256 entries: blue, green, red, reserved
    void Set(int index, uint8_t r, uint8_t g, uint8_t b) {
        bgrx[size_t(index) * 4] = b, bgrx[size_t(index) * 4 + 1] = g, bgrx[size_t(index) * 4 + 2] = r;
    }
};

// `indices` holds Stride8(width) x height bytes, rows from the top. A negative
// `storedHeight` sign writes the header as a bottom-up bitmap would.
Bytes Encode256G(int32_t width, int32_t height, const Palette8& palette, const Bytes& indices,
                 bool negativeHeight = false);
// A map of byte values (hit masks, click maps): each pixel's index is `value(x, y)`,
// the palette a grey ramp so the map can be looked at.
Bytes EncodeValueMap(int32_t width, int32_t height,
                     const std::function<uint8_t(int32_t x, int32_t y)>& value);
// The same with the LZSS data given as it stands (to make broken streams).
Bytes Encode256GRaw(int32_t width, int32_t storedHeight, const Palette8& palette, const Bytes& lzss);
// Builds a palette of the image's distinct colours (alpha ignored); false when
// there are more than 256.
bool Quantize256(const Image& image, Palette8& palette, Bytes& indices);

// ---- "FULL" ---------------------------------------------------------------

// The six codes, written one by one: tests use this to lay out exact streams.
class FullCodeWriter {
public:
    void Repeat(uint8_t n) { Put(0), Put(n); }                       // previous unit n times
    void CopyNear(uint8_t n, uint8_t d) { Put(1), Put(n), Put(d); }  // n units from d back
    void CopyFar(uint8_t n, uint16_t d) { Put(2), Put(n), PutU16(out, d); }
    void OneNear(uint8_t d) { Put(3), Put(d); }  // one unit from d back
    void OneFar(uint16_t d) { Put(4), PutU16(out, d); }
    void Literals(const uint8_t* units, int count);  // 1..251 units of 3 bytes
    Bytes out;

private:
    void Put(uint8_t b) { out.push_back(b); }
};

inline int32_t StrideFull(int32_t width) { return (width * 3 + 3) / 4 * 4; }

// Encodes the image's colours (alpha dropped) with every code where it pays.
Bytes EncodeFull(const Image& image);
// The stream for a unit area (rows padded to StrideFull) as it stands.
Bytes EncodeFullUnits(const Bytes& area);
Bytes WrapFull(uint16_t width, uint16_t height, const Bytes& codes);

// ---- untagged 32-bit picture -------------------------------------------------

class Rle32CodeWriter {
public:
    void Repeat8(uint8_t n) { Put(0), Put(n); }
    void Repeat16(uint16_t n) { Put(1), PutU16(out, n); }
    void One8(uint8_t d) { Put(2), Put(d); }
    void One16(uint16_t d) { Put(3), PutU16(out, d); }
    void Copy(uint16_t d, uint16_t n);  // picks code 4..7 by the operand sizes
    void Previous() { Put(8); }
    void Above() { Put(9); }
    void AboveLeft() { Put(10); }
    void AboveRight() { Put(11); }
    void Literals(const uint8_t* pixels, int count);  // 1..244 pixels of 4 bytes
    Bytes out;

private:
    void Put(uint8_t b) { out.push_back(b); }
};

struct Cell {
    int16_t dx = 0, dy = 0, sx = 0, sy = 0, width = 0, height = 0;
};

struct Rle32Options {
    bool alpha = false;       // flag bit 0: the fourth byte is alpha
    std::vector<Cell> cells;  // flag bit 5 when not empty
};

Bytes EncodeRle32Pixels(const Image& image);
Bytes EncodeRle32(const Image& image, const Rle32Options& options);
// Wraps a code stream as it stands: the header, the data, then the cells.
Bytes WrapRle32(int16_t width, int16_t height, uint8_t flags, const Bytes& data,
                const std::vector<Cell>& cells);

// Tag bytes as stored: each byte complemented.
Bytes Tag(const char (&tag)[5]);

// ---- ".GAD" -----------------------------------------------------------------

struct GadFrame {
    uint16_t sx = 0, sy = 0, duration = 100;
    bool random = false;
};
struct GadDefinition {
    uint8_t reserved = 0;
    bool capture = false;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    std::vector<GadFrame> frames;
};
// `sheet` is a whole tagged picture ("256G" or "FULL").
Bytes EncodeGad(const std::vector<GadDefinition>& definitions, const Bytes& sheet);

// ---- rule masks ---------------------------------------------------------------

// An 8-bit BMP with a grey palette; `grey` is width x height levels, rows from
// the top. Rows are stored bottom first and padded to four bytes as BMP wants,
// so widths that are multiples of four read the same by any reader.
Bytes EncodeRuleBmp(int32_t width, int32_t height, const Bytes& grey);

// ---- cursors ------------------------------------------------------------------

// A cursor file (.CUR) of one picture: 32-bit colour with alpha, plus the AND mask
// (set where alpha is 0) that older readers use. Pictures up to 256 x 256.
Bytes EncodeCur(const Image& image, uint16_t hotX, uint16_t hotY);
// The same as a 1-bit picture: black and white from the colour's brightness, the
// mask from alpha (alpha 0 is see-through).
Bytes EncodeCurMono(const Image& image, uint16_t hotX, uint16_t hotY);
// One step of an animated cursor: the frame shown and for how many 1/60 s.
struct AniStep {
    uint32_t frame = 0;
    uint32_t jiffies = 0;
};
// An animated cursor (.ANI): the frames are whole cursor files; with steps the
// file carries "rate" and "seq " chunks, without them each frame shows for
// `jiffies` in turn.
Bytes EncodeAni(const std::vector<Bytes>& frames, const std::vector<AniStep>& steps, uint32_t jiffies);

// ---- PNG input ------------------------------------------------------------------

// Reads any PNG into 8-bit BGRA; false with a message in `error`.
bool ReadPng(const std::string& path, Image& image, std::string& error);

bool WriteFile(const std::string& path, const Bytes& bytes);

// One small picture in every stored form the reader knows ("256G" plain and
// upside down, "FULL", a raw palette picture, the untagged 32-bit form with and
// without alpha and cells, a ".GAD" file): the starting inputs of the decoders'
// random-input tests and fuzzers.
std::vector<Bytes> SamplePictures();

}  // namespace picenc
