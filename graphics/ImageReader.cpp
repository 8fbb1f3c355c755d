#include "graphics/ImageReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/Surface.h"
#include "io/File.h"

namespace {
uint32_t GetU16Le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t GetU32Le(const uint8_t* p) { return GetU16Le(p) | GetU16Le(p + 2) << 16; }
}  // namespace

// ---- streams ------------------------------------------------------------------

size_t MemoryImageStream::Read(void* buffer, size_t size) {
    const size_t n = std::min(size, size_ - pos_);
    if (n) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
}

bool MemoryImageStream::Seek(int64_t position) {
    if (position < 0 || uint64_t(position) > size_) return false;
    pos_ = size_t(position);
    return true;
}

size_t FileImageStream::Read(void* buffer, size_t size) {
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < size) {
        const uint32_t chunk = uint32_t(std::min<size_t>(size - total, 1u << 30));
        const uint32_t n = file_.Read(out + total, chunk);
        if (n == 0) break;
        total += n;
    }
    return total;
}

int64_t FileImageStream::Tell() const { return file_.GetPosition(); }
bool FileImageStream::Seek(int64_t position) { return file_.Seek(position, CFile::begin) == position; }
int64_t FileImageStream::Length() const { return file_.GetLength(); }

namespace imagefmt {
namespace {

// Output of the densest code of each format, per byte of input (rounded up):
// an entry with fewer bytes than that could never fill its picture.
constexpr int64_t kLzssMaxRatio = 9;       // 18 bytes from a 2-byte pair plus a flag bit
constexpr int64_t kFullMaxRatio = 383;     // 255 units of 3 bytes from a 2-byte repeat
constexpr int64_t kRle32MaxRatio = 21846;  // 65535 pixels from a 3-byte repeat

bool SideOk(int64_t side) { return side > 0 && side <= kMaxSide; }

// Copies `bytes` bytes from `back` bytes before `dst` to `dst` as a forward byte
// by byte copy would: a source that overlaps the output repeats with period
// `back` (> 0). Whole blocks of the period are copied at once, doubling each time.
inline void CopyOverlapping(uint8_t* dst, size_t back, size_t bytes) {
    const uint8_t* src = dst - back;
    while (bytes > back) {
        std::memcpy(dst, src, back);
        dst += back;
        bytes -= back;
        back *= 2;  // [src, dst) now holds two periods
    }
    std::memcpy(dst, src, bytes);
}

// Copies `n` items of `kSize` bytes from `dist` items back to `pos`, forward
// one byte at a time in effect (an overlapping source repeats), cut at `limit`;
// a source before the start reads black.
template <size_t kSize>
void CopyBack(uint8_t* area, size_t limit, size_t pos, size_t dist, size_t n) {
    size_t bytes = n * kSize;
    if (pos >= limit) return;
    bytes = std::min(bytes, limit - pos);
    const size_t back = dist * kSize;
    uint8_t* dst = area + pos;
    if (back > pos) {
        // The part before the first pixel is black; what follows it reads the
        // output as usual.
        const size_t black = std::min(bytes, back - pos);
        std::memset(dst, 0, black);
        dst += black;
        bytes -= black;
    }
    if (!bytes) return;
    if (back == 0) {
        // A copy of the current position reads what is there: nothing written yet.
        std::memset(dst, 0, bytes);
    } else {
        CopyOverlapping(dst, back, bytes);
    }
}

// The LZSS decoder, over outputs of indices or of the pixels they stand for:
// `literal` maps a data byte to an output element and `zero` is what the ring's
// initial zeros stand for.
//
// The 4096-byte ring always holds the last 4096 output bytes, written from
// position 4078 on over a ring of zeros; so a ring position is an offset back
// into the output itself, and bytes before the first one are the zeros.
template <typename T, typename Literal>
class Lzss {
public:
    Lzss(const uint8_t* in, size_t inSize, T* out, size_t size, const Literal& literal, T zero)
        : in_(in), inSize_(inSize), out_(out), size_(size), literal_(literal), zero_(zero) {}

    // Decodes until the output is full or the data ends; the rest of the output
    // is `zero`. Returns the number of elements the data produced.
    size_t Run() {
        DecodeTo(size_);
        return Finish();
    }

    // Decodes whole flag groups until at least `target` elements are out (or the
    // output is full, or the data ends); the elements before Produced() are final.
    void DecodeTo(size_t target) {
        // Eight items take at most 16 bytes after their flag byte and give at
        // most 144 elements (plus the 6 a pair may write past itself): with that
        // much room on both sides a group needs no checks of its own.
        constexpr size_t kGroupIn = 16, kGroupOut = 8 * 18 + 6;
        target = std::min(target, size_);
        while (o_ < target && ip_ < inSize_) {
            uint32_t flags = in_[ip_++];
            if (inSize_ - ip_ >= kGroupIn && size_ - o_ >= kGroupOut && o_ >= 4096) {
                for (int k = 0; k < 8; ++k, flags >>= 1) UncheckedItem(flags & 1);
                continue;
            }
            for (int k = 0; k < 8 && o_ < size_; ++k, flags >>= 1) {
                if (!CheckedItem(flags & 1)) {
                    ip_ = inSize_;  // the data ended inside the item
                    break;
                }
            }
        }
    }

    size_t Produced() const { return o_; }

    // The output past what the data produced becomes `zero`; returns Produced().
    size_t Finish() {
        std::fill(out_ + o_, out_ + size_, zero_);
        return o_;
    }

private:
    // The distance back of a pair, 1..4096: the write position of the ring is
    // 4078 + o, and a pair naming that very position reaches 4096 back.
    size_t PairBack(uint32_t b0, uint32_t b1) const {
        const size_t back = (4078 + o_ - (b0 | (b1 & 0xF0) << 4)) & 0xFFF;
        return back ? back : 4096;
    }

    // With the room of a group, at least 4096 elements out.
    void UncheckedItem(bool literal) {
        if (literal) {
            out_[o_++] = literal_(in_[ip_++]);
            return;
        }
        const uint32_t b0 = in_[ip_], b1 = in_[ip_ + 1];
        ip_ += 2;
        const size_t back = PairBack(b0, b1);
        const size_t len = (b1 & 0x0F) + 3;
        T* dst = out_ + o_;
        const T* src = dst - back;
        // Fixed-size copies, each from elements already in place: what they
        // write past the pair is written again by the items that follow, or
        // cleared at the end.
        if (back >= 18) {
            std::memcpy(dst, src, 18 * sizeof(T));
        } else if (back >= 8) {
            std::memcpy(dst, src, 8 * sizeof(T));
            std::memcpy(dst + 8, src + 8, 8 * sizeof(T));
            std::memcpy(dst + 16, src + 16, 8 * sizeof(T));
        } else if (back == 1) {
            const T value = src[0];
#pragma GCC unroll 18
            for (size_t i = 0; i < 18; ++i) dst[i] = value;
        } else {
            for (size_t i = 0; i < len; ++i) dst[i] = src[i];
        }
        o_ += len;
    }

    // False when the data ends inside the item. Pairs are cut at the output's end.
    bool CheckedItem(bool literal) {
        if (literal) {
            if (ip_ >= inSize_) return false;
            out_[o_++] = literal_(in_[ip_++]);
            return true;
        }
        if (inSize_ - ip_ < 2) return false;
        const uint32_t b0 = in_[ip_], b1 = in_[ip_ + 1];
        ip_ += 2;
        const size_t back = PairBack(b0, b1);
        size_t len = std::min<size_t>((b1 & 0x0F) + 3, size_ - o_);
        T* dst = out_ + o_;
        o_ += len;
        if (back > o_ - len) {
            // The part before the first element reads the ring's zeros.
            const size_t before = std::min(len, back - (o_ - len));
            std::fill_n(dst, before, zero_);
            dst += before;
            len -= before;
        }
        if (len) CopyOverlapping(reinterpret_cast<uint8_t*>(dst), back * sizeof(T), len * sizeof(T));
        return true;
    }

    const uint8_t* in_;
    size_t inSize_;
    size_t ip_ = 0;
    T* out_;
    size_t size_;
    size_t o_ = 0;
    Literal literal_;
    T zero_;
};

template <typename T, typename Literal>
size_t RunLzss(const uint8_t* in, size_t inSize, T* out, size_t size, const Literal& literal, T zero) {
    return Lzss<T, Literal>(in, inSize, out, size, literal, zero).Run();
}

}  // namespace

std::vector<uint8_t> ReadRest(ImageStream& stream) {
    constexpr int64_t kChunk = 1 << 20;
    std::vector<uint8_t> bytes;
    for (;;) {
        const int64_t left = stream.Remaining();
        if (left <= 0) break;
        const size_t want = size_t(std::min(left, kChunk));
        const size_t old = bytes.size();
        bytes.resize(old + want);
        const size_t got = stream.Read(bytes.data() + old, want);
        bytes.resize(old + got);
        if (got < want) break;
    }
    return bytes;
}

size_t LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t size) {
    return RunLzss(
        in, inSize, out, size, [](uint8_t b) { return b; }, uint8_t(0));
}

bool Read256GHeader(ImageStream& stream, Header256G& out) {
    uint8_t header[40 + 1024 + 4];
    if (stream.Read(header, sizeof header) != sizeof header) return false;
    const int64_t width = int32_t(GetU32Le(header + 4));
    const int64_t height = std::abs(int64_t(int32_t(GetU32Le(header + 8))));  // bottom-up headers too
    if (!SideOk(width) || !SideOk(height)) return false;
    const int64_t stride = ((width - 1) / 4 + 1) * 4;
    if (stride * height > stream.Remaining() * kLzssMaxRatio + 18) return false;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.stride = int32_t(stride);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = header + 40 + i * 4;
        out.palette[size_t(i)] = plat::RGBQUAD{e[0], e[1], e[2], 0};
    }
    return true;
}

namespace {
// The unit code until the area is full or the code ends; the bytes produced.
size_t FullUnits(const uint8_t* in, size_t inSize, uint8_t* area, size_t size) {
    size_t ip = 0;
    size_t pos = 0;  // bytes; always a whole number of units
    auto has = [&](size_t n) { return inSize - ip >= n; };
    while (pos < size && ip < inSize) {
        const uint8_t code = in[ip++];
        size_t n = 1, d = 1;
        switch (code) {
            case 0:  // the previous unit n times
                if (!has(1)) return pos;
                n = in[ip], ip += 1;
                break;
            case 1:
                if (!has(2)) return pos;
                n = in[ip], d = in[ip + 1], ip += 2;
                break;
            case 2:
                if (!has(3)) return pos;
                n = in[ip], d = GetU16Le(in + ip + 1), ip += 3;
                break;
            case 3:
                if (!has(1)) return pos;
                d = in[ip], ip += 1;
                break;
            case 4:
                if (!has(2)) return pos;
                d = GetU16Le(in + ip), ip += 2;
                break;
            default: {  // literal units
                const size_t bytes = size_t(code - 4) * 3;
                if (!has(bytes)) return pos;
                std::memcpy(area + pos, in + ip, std::min(bytes, size - pos));
                ip += bytes;
                pos += bytes;
                continue;
            }
        }
        CopyBack<3>(area, size, pos, d, n);
        pos += n * 3;
    }
    return std::min(pos, size);
}
}  // namespace

size_t FullDecodeUnits(const uint8_t* in, size_t inSize, uint8_t* area, size_t size) {
    const size_t produced = FullUnits(in, inSize, area, size);
    std::memset(area + produced, 0, size - produced);
    return produced;
}

void Rle32DecodePixels(const uint8_t* data, size_t size, uint32_t* pixels, size_t count, int32_t width) {
    auto* area = reinterpret_cast<uint8_t*>(pixels);
    const size_t limit = count * 4;
    const size_t w = size_t(width);
    size_t i = 0, p = 0;  // input byte, output pixel
    auto need = [&](size_t n) { return size - i >= n; };
    while (i < size && p < count) {
        const uint8_t code = data[i++];
        size_t n = 1, d = 1;
        switch (code) {
            case 0:
                if (!need(1)) return;
                n = data[i], i += 1;
                break;
            case 1:
                if (!need(2)) return;
                n = GetU16Le(data + i), i += 2;
                break;
            case 2:
                if (!need(1)) return;
                d = data[i], i += 1;
                break;
            case 3:
                if (!need(2)) return;
                d = GetU16Le(data + i), i += 2;
                break;
            case 4:
                if (!need(2)) return;
                d = data[i], n = data[i + 1], i += 2;
                break;
            case 5:
                if (!need(3)) return;
                d = data[i], n = GetU16Le(data + i + 1), i += 3;
                break;
            case 6:
                if (!need(3)) return;
                d = GetU16Le(data + i), n = data[i + 2], i += 3;
                break;
            case 7:
                if (!need(4)) return;
                d = GetU16Le(data + i), n = GetU16Le(data + i + 2), i += 4;
                break;
            case 8: break;
            case 9: d = w; break;
            case 10: d = w + 1; break;
            case 11: d = w - 1; break;
            default: {
                const size_t bytes = size_t(code - 11) * 4;
                if (!need(bytes)) return;
                std::memcpy(area + p * 4, data + i, std::min(bytes, limit - p * 4));
                i += bytes;
                p += code - 11;
                continue;
            }
        }
        CopyBack<4>(area, limit, p * 4, d, n);
        p += n;
    }
}

}  // namespace imagefmt

// ---- surfaces -------------------------------------------------------------------

using namespace imagefmt;

namespace {

#if defined(__SSE2__)
// The mask byte of eight pixels, four in each half: bit 7 (the first pixel)
// down to bit 0 set where the pixel is 0.
inline uint8_t BlackBits(__m128i low, __m128i high) {
    // Each half reversed, so that the packed bytes run from the last pixel to
    // the first and their sign bits come out in mask order.
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_shuffle_epi32(high, 0x1B), zero),
                                          _mm_cmpeq_epi32(_mm_shuffle_epi32(low, 0x1B), zero));
    return uint8_t(_mm_movemask_epi8(_mm_packs_epi16(words, words)));
}
#endif

// The mask bits of a row of 32-bit pixels already in place.
void MaskFromPixels(const uint32_t* row, uint8_t* mask, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        mask[x >> 3] = BlackBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4)));
    }
#endif
    for (; x < width; x += 8) {
        const int32_t n = std::min(8, width - x);
        uint32_t bits = 0;
        for (int32_t k = 0; k < n; ++k) bits |= uint32_t(row[x + k] == 0) << (7 - k);
        mask[x >> 3] = uint8_t(bits);
    }
}

// Writes `count` (1..8) pixels of a row and returns their mask bits, the first
// pixel in bit 7: black (0) pixels are transparent.
template <typename PixelAt>
inline uint8_t PixelsAndMaskBits(uint32_t* row, int32_t x0, int32_t count, const PixelAt& pixelAt) {
#if defined(__SSE2__)
    if (count == 8) {
        // Made in registers and stored whole; the mask comes from the same registers.
        const __m128i low = _mm_setr_epi32(int(pixelAt(x0)), int(pixelAt(x0 + 1)), int(pixelAt(x0 + 2)),
                                           int(pixelAt(x0 + 3)));
        const __m128i high = _mm_setr_epi32(int(pixelAt(x0 + 4)), int(pixelAt(x0 + 5)), int(pixelAt(x0 + 6)),
                                            int(pixelAt(x0 + 7)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x0), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x0 + 4), high);
        return BlackBits(low, high);
    }
#endif
    uint32_t px[8];
    for (int32_t k = 0; k < count; ++k) px[k] = pixelAt(x0 + k);
    std::memcpy(row + x0, px, size_t(count) * 4);
    uint32_t bits = 0;
    for (int32_t k = 0; k < count; ++k) bits |= uint32_t(px[k] == 0) << (7 - k);
    return uint8_t(bits);
}

// One pass over a row: the 32-bit pixels `pixelAt(x)` gives (blue, green, red, 0)
// and the mask bits with them, eight pixels a mask byte.
template <typename PixelAt>
void WriteMaskedRow(uint32_t* row, uint8_t* mask, int32_t width, const PixelAt& pixelAt) {
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) mask[x >> 3] = PixelsAndMaskBits(row, x, 8, pixelAt);
    if (x < width) mask[x >> 3] = PixelsAndMaskBits(row, x, width - x, pixelAt);
}

// One row of a palette picture: eight equal indices in a row (flat areas,
// transparent backgrounds) are one colour and one mask byte.
void PaletteRow(const uint8_t* src, int32_t width, const uint32_t* colour, uint32_t* row, uint8_t* mask) {
    const auto pixelAt = [src, colour](int32_t x) { return colour[src[x]]; };
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, src + x, 8);
        if (eight != (eight & 0xFF) * 0x0101010101010101u) {
            mask[x >> 3] = PixelsAndMaskBits(row, x, 8, pixelAt);
            continue;
        }
        const uint32_t px = colour[eight & 0xFF];
        const uint32_t same[8] = {px, px, px, px, px, px, px, px};
        std::memcpy(row + x, same, sizeof same);
        mask[x >> 3] = px == 0 ? 0xFF : 0x00;
    }
    if (x < width) mask[x >> 3] = PixelsAndMaskBits(row, x, width - x, pixelAt);
}

// Uninitialised work memory, or null when there is none to be had.
std::unique_ptr<uint8_t[]> WorkBuffer(size_t size) {
    try {
        return std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

uint32_t PixelOf(const plat::RGBQUAD& q) {
    return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
}

}  // namespace

void imagefmt::PaletteToSurface(const uint8_t* indices, int64_t stride, const plat::RGBQUAD* palette,
                                CSurface& s) {
    // A pixel is transparent exactly when its palette entry is black, whatever
    // its index: when its colour is 0.
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) colour[i] = PixelOf(palette[i]);
    const CSurfaceSize size = s.GetSize();
    for (int32_t y = 0; y < size.cy; ++y) {
        PaletteRow(indices + y * stride, size.cx, colour,
                   reinterpret_cast<uint32_t*>(s.GetBits() + int64_t(y) * s.GetStride()),
                   s.GetMaskBits() + int64_t(y) * s.GetMaskStride());
    }
}

void imagefmt::UnitsToSurface(const uint8_t* area, int64_t stride, CSurface& s) {
    const CSurfaceSize size = s.GetSize();
    for (int32_t y = 0; y < size.cy; ++y) {
        const uint8_t* src = area + y * stride;
        auto* row = reinterpret_cast<uint32_t*>(s.GetBits() + int64_t(y) * s.GetStride());
        uint8_t* mask = s.GetMaskBits() + int64_t(y) * s.GetMaskStride();
        if (y + 1 < size.cy || stride > int64_t(size.cx) * 3) {
            // Four bytes a pixel, the fourth (the next unit's or padding) dropped.
            WriteMaskedRow(row, mask, size.cx, [src](int32_t x) {
                uint32_t px;
                std::memcpy(&px, src + x * 3, 4);
                return px & 0xFFFFFFu;  // little-endian: blue, green, red
            });
        } else {
            // The last row ends the area: its last pixel has no fourth byte.
            WriteMaskedRow(row, mask, size.cx, [src](int32_t x) {
                const uint8_t* p = src + x * 3;
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            });
        }
    }
}

int CImageReader::ReadImageKind(ImageStream& stream) {
    uint8_t tag[4];
    if (stream.Read(tag, 4) != 4) return kKindOther;
    char plain[5] = {};
    for (int i = 0; i < 4; ++i) plain[i] = char(~tag[i]);
    if (std::memcmp(plain, "256G", 4) == 0) return kKind256G;
    if (std::memcmp(plain, "FULL", 4) == 0) return kKindFull;
    return kKindOther;  // "HIGH" is recognised and refused like anything else
}

bool CImageReader::IsGadStream(ImageStream& stream) {
    uint8_t tag[4];
    return stream.Read(tag, 4) == 4 && std::memcmp(tag, "GAD ", 4) == 0;
}

CSurface* CImageReader::ReadTaggedImage(ImageStream& stream) {
    switch (ReadImageKind(stream)) {
        case kKind256G: return Read256G(stream);
        case kKindFull: return ReadFull(stream);
        default: return nullptr;
    }
}

CSurface* CImageReader::Read256GRaw(ImageStream& stream) {
    if (ReadImageKind(stream) != kKind256G) return nullptr;
    Header256G pic;
    if (!Read256GHeader(stream, pic)) return nullptr;
    const std::vector<uint8_t> data = ReadRest(stream);
    auto s = std::make_unique<CSurface>();
    if (!s->Create8(pic.width, pic.height, pic.palette.data())) return nullptr;
    // The surface's rows have the picture's stride: the indices go straight in.
    if (s->GetStride() != pic.stride) return nullptr;
    LzssDecode(data.data(), data.size(), s->GetBits(), pic.PixelBytes());
    // A pixel is transparent exactly when its palette entry is black.
    bool transparent[256];
    for (int i = 0; i < 256; ++i) transparent[i] = PixelOf(pic.palette[size_t(i)]) == 0;
    for (int32_t y = 0; y < pic.height; ++y) {
        const uint8_t* src = s->GetBits() + int64_t(y) * s->GetStride();
        uint8_t* mask = s->GetMaskBits() + int64_t(y) * s->GetMaskStride();
        for (int32_t x0 = 0; x0 < pic.width; x0 += 8) {
            const int32_t n = std::min(8, pic.width - x0);
            uint32_t bits = 0;
            for (int32_t k = 0; k < n; ++k) bits = bits << 1 | uint32_t(transparent[src[x0 + k]]);
            mask[x0 >> 3] = uint8_t(bits << (8 - n));
        }
    }
    return s.release();
}

CSurface* CImageReader::Read256G(ImageStream& stream) {
    Header256G pic;
    if (!Read256GHeader(stream, pic)) return nullptr;
    const std::vector<uint8_t> data = ReadRest(stream);
    auto s = std::make_unique<CSurface>();
    if (!s->Create32(pic.width, pic.height, false)) return nullptr;
    if (pic.stride == pic.width && s->GetStride() == pic.width * 4) {
        // Rows without padding: index i is pixel i, so the data decodes straight
        // into colours (a pair copies the colours its indices stand for) and
        // the mask follows from the pixels.
        uint32_t colour[256];
        for (int i = 0; i < 256; ++i) colour[i] = PixelOf(pic.palette[size_t(i)]);
        auto* pixels = reinterpret_cast<uint32_t*>(s->GetBits());
        const auto literal = [&colour](uint8_t b) { return colour[b]; };
        Lzss<uint32_t, decltype(literal)> lzss(data.data(), data.size(), pixels, pic.PixelBytes(), literal,
                                               colour[0]);
        const size_t width = size_t(pic.width);
        const auto maskRows = [&](size_t from, size_t to) {
            for (size_t y = from; y < to; ++y)
                MaskFromPixels(pixels + y * width, s->GetMaskBits() + y * size_t(s->GetMaskStride()),
                               pic.width);
        };
        // The mask follows a few rows behind the decoder, while their pixels are
        // still in the cache.
        constexpr size_t kBand = 8;
        size_t masked = 0;
        while (masked < size_t(pic.height)) {
            lzss.DecodeTo((masked + kBand) * width);
            const size_t done = std::min(lzss.Produced() / width, size_t(pic.height));
            if (done == masked) break;  // the data has ended
            maskRows(masked, done);
            masked = done;
        }
        lzss.Finish();
        maskRows(masked, size_t(pic.height));
        return s.release();
    }
    const std::unique_ptr<uint8_t[]> indices = WorkBuffer(pic.PixelBytes());
    if (!indices) return nullptr;
    LzssDecode(data.data(), data.size(), indices.get(), pic.PixelBytes());
    PaletteToSurface(indices.get(), pic.stride, pic.palette.data(), *s);
    return s.release();
}

CSurface* CImageReader::ReadFull(ImageStream& stream) {
    uint8_t header[4];
    if (stream.Read(header, 4) != 4) return nullptr;
    const int32_t width = int32_t(GetU16Le(header));
    const int32_t height = int32_t(GetU16Le(header + 2));
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    const int64_t stride = StrideFull(width);
    const size_t size = size_t(stride * height);
    if (int64_t(size) > stream.Remaining() * kFullMaxRatio + 765) return nullptr;
    const std::vector<uint8_t> data = ReadRest(stream);
    auto s = std::make_unique<CSurface>();
    if (!s->Create32(width, height, false)) return nullptr;
    const std::unique_ptr<uint8_t[]> area = WorkBuffer(size);
    if (!area) return nullptr;
    // An early end leaves the rest of the picture black.
    FullDecodeUnits(data.data(), data.size(), area.get(), size);
    UnitsToSurface(area.get(), stride, *s);
    return s.release();
}

CSurface* CImageReader::ReadRle32(ImageStream& stream) {
    const int64_t start = stream.Tell();
    uint8_t h[48];
    if (stream.Read(h, sizeof h) != sizeof h) return nullptr;
    const int32_t width = int16_t(GetU16Le(h + 8));
    const int32_t height = int16_t(GetU16Le(h + 10));
    const uint8_t flags = h[15];
    const uint64_t dataOffset = GetU32Le(h + 16), dataSize = GetU32Le(h + 20);
    const uint64_t cellsOffset = GetU32Le(h + 24), cellsSize = GetU32Le(h + 28);
    const bool hasAlpha = flags & 0x01, hasCells = flags & 0x20;
    if (width <= 0 || height <= 0) return nullptr;  // i16: never above the side limit
    // The block the header announces must lie within the entry, and the data and
    // cells within the block.
    const uint64_t block = 48 + dataSize + cellsSize;
    if (int64_t(block) > stream.Length() - start) return nullptr;
    if (dataOffset + dataSize > block) return nullptr;
    if (hasCells && cellsOffset + cellsSize > block) return nullptr;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (count > dataSize * kRle32MaxRatio) return nullptr;
    std::vector<uint8_t> bytes(block);
    if (!stream.Seek(start) || stream.Read(bytes.data(), bytes.size()) != bytes.size()) return nullptr;

    auto s = std::make_unique<CSurface>();
    if (!s->Create32(width, height, hasAlpha)) return nullptr;
    if (hasAlpha && !s->AllocAlpha(width, height, false)) return nullptr;
    if (hasCells) {
        // At most 512 cells are kept; with none, the table stays empty and the
        // last index 0 (never "count less one" wrapped round).
        const size_t cells = std::min<size_t>(cellsSize / 12, CSurface::kMaxCells);
        for (size_t c = 0; c < cells; ++c) {
            const uint8_t* r = bytes.data() + cellsOffset + c * 12;
            s->cells[c] =
                SpriteCell{int16_t(GetU16Le(r)),     int16_t(GetU16Le(r + 2)), int16_t(GetU16Le(r + 4)),
                           int16_t(GetU16Le(r + 6)), int16_t(GetU16Le(r + 8)), int16_t(GetU16Le(r + 10))};
        }
        s->lastCellIndex = cells ? uint32_t(cells - 1) : 0;
    }
    std::vector<uint32_t> pixels(size_t(count), 0);
    Rle32DecodePixels(bytes.data() + dataOffset, size_t(dataSize), pixels.data(), pixels.size(), width);
    // The colour gets blue, green, red and 0; the fourth bytes go to the alpha
    // plane or are dropped. The mask of a masked picture stays wholly opaque:
    // black is not transparent in this format.
    uint8_t* alpha = hasAlpha ? s->GetAlpha() : nullptr;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s->GetBits() + int64_t(y) * s->GetStride());
        const uint32_t* src = pixels.data() + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* px = reinterpret_cast<const uint8_t*>(src + x);
            row[x] = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
            if (alpha) alpha[int64_t(y) * width + x] = px[3];
        }
    }
    return s.release();
}

CSurface* CImageReader::ReadGad(ImageStream& stream, CAnimSlot* definitions, int32_t vramSlot) {
    if (!IsGadStream(stream)) return nullptr;
    uint8_t head[6];
    if (stream.Read(head, 6) != 6) return nullptr;
    const uint32_t count = GetU16Le(head + 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t d[12];
        if (stream.Read(d, 12) != 12) return nullptr;
        const uint32_t frames = d[2];
        // The player's table holds 16 definitions of 32 frames: the rest is read
        // past so that the frame sheet is still found.
        CAnimSlot* def = i < uint32_t(kAnimTableSize) ? &definitions[i] : nullptr;
        if (def) {
            def->defined = 1;
            def->fileByte = d[0];
            def->capture = d[1] ? 1 : 0;
            def->frameCount = uint8_t(std::min<uint32_t>(frames, CAnimSlot::kMaxFrames));
            def->x = uint16_t(GetU16Le(d + 4));
            def->y = uint16_t(GetU16Le(d + 6));
            def->width = uint16_t(GetU16Le(d + 8));
            def->height = uint16_t(GetU16Le(d + 10));
            def->sourceSlot = uint8_t(vramSlot);
        }
        for (uint32_t f = 0; f < frames; ++f) {
            uint8_t r[8];
            if (stream.Read(r, 8) != 8) return nullptr;
            if (def && f < uint32_t(CAnimSlot::kMaxFrames)) {
                def->frames[f] = CAnimFrame{uint16_t(GetU16Le(r)), uint16_t(GetU16Le(r + 2)),
                                            uint16_t(GetU16Le(r + 4)), uint8_t(r[6] ? 1 : 0)};
            }
        }
    }
    return ReadTaggedImage(stream);
}
