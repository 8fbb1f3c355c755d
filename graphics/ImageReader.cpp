#include "graphics/ImageReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/File.h"
#include "graphics/Surface.h"

namespace {
uint32_t GetU16Le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t GetU32Le(const uint8_t* p) {
    return GetU16Le(p) | GetU16Le(p + 2) << 16;
}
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

int64_t FileImageStream::Tell() const {
    return file_.GetPosition();
}
bool FileImageStream::Seek(int64_t position) {
    return file_.Seek(position, CFile::begin) == position;
}
int64_t FileImageStream::Length() const {
    return file_.GetLength();
}

namespace imagefmt {
namespace {

// Reads a stream through a 4096-byte buffer, as the streaming decoders want.
class ByteReader {
public:
    explicit ByteReader(ImageStream& stream) : stream_(stream) {}
    bool Byte(uint8_t& b) {
        if (pos_ == end_ && !Refill()) return false;
        b = buf_[pos_++];
        return true;
    }
    // All `n` bytes or nothing is consumed.
    bool Bytes(uint8_t* out, size_t n) {
        while (end_ - pos_ < n) {
            if (!Refill()) return false;
        }
        std::memcpy(out, buf_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool U16(uint32_t& v) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8;
        return true;
    }

private:
    // Keeps the unread tail and adds to it; false when the stream gave nothing.
    bool Refill() {
        if (eof_) return false;
        const size_t keep = end_ - pos_;
        std::memmove(buf_, buf_ + pos_, keep);
        pos_ = 0;
        end_ = keep;
        const size_t n = stream_.Read(buf_ + end_, sizeof buf_ - end_);
        if (n < sizeof buf_ - end_) eof_ = true;
        end_ += n;
        return n > 0;
    }

    ImageStream& stream_;
    uint8_t buf_[4096];
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
};

// Output of the densest code of each format, per byte of input (rounded up):
// an entry with fewer bytes than that could never fill its picture.
constexpr int64_t kLzssMaxRatio = 9;       // 18 bytes from a 2-byte pair plus a flag bit
constexpr int64_t kFullMaxRatio = 383;     // 255 units of 3 bytes from a 2-byte repeat
constexpr int64_t kRle32MaxRatio = 21846;  // 65535 pixels from a 3-byte repeat

bool SideOk(int64_t side) {
    return side > 0 && side <= kMaxSide;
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
        // The part before the first pixel is black (already zero in the area);
        // what follows it reads the output as usual.
        const size_t black = std::min(bytes, back - pos);
        std::memset(dst, 0, black);
        dst += black;
        bytes -= black;
    }
    if (!bytes) return;
    if (back == 0) {
        // A copy of the current position reads what is there: nothing written yet.
        std::memset(dst, 0, bytes);
    } else if (back >= bytes) {
        std::memcpy(dst, dst - back, bytes);
    } else {
        const uint8_t* src = dst - back;
        for (size_t i = 0; i < bytes; ++i) dst[i] = src[i];
    }
}

}  // namespace

size_t LzssDecode(ImageStream& stream, uint8_t* out, size_t size) {
    // The 4096-byte ring always holds the last 4096 output bytes, written from
    // position 4078 on over a ring of zeros; so a ring position is an offset back
    // into the output itself, and bytes before the first one are the zeros.
    ByteReader in(stream);
    uint32_t r = 4078;
    uint32_t flags = 0;
    size_t o = 0;
    for (;;) {
        if (o >= size) break;
        flags >>= 1;
        if (!(flags & 0x100)) {
            uint8_t c;
            if (!in.Byte(c)) break;
            flags = c | 0xFF00u;
        }
        if (o >= size) break;
        if (flags & 1) {
            uint8_t c;
            if (!in.Byte(c)) break;
            out[o++] = c;
            r = (r + 1) & 0xFFF;
        } else {
            uint8_t b[2];
            if (!in.Bytes(b, 2)) break;
            const uint32_t p = uint32_t(b[0]) | (uint32_t(b[1] & 0xF0) << 4);
            size_t back = (r - p) & 0xFFF;
            if (back == 0) back = 4096;  // the position being written: 4096 bytes ago
            const size_t len = std::min<size_t>((b[1] & 0x0F) + 3, size - o);  // cut at the picture's end
            CopyBack<1>(out, size, o, back, len);
            o += len;
            r = uint32_t(r + len) & 0xFFF;
        }
    }
    return o;
}

bool Decode256G(ImageStream& stream, Indexed8& out) {
    uint8_t header[40 + 1024 + 4];
    if (stream.Read(header, sizeof header) != sizeof header) return false;
    const int64_t width = int32_t(GetU32Le(header + 4));
    const int64_t height = std::abs(int64_t(int32_t(GetU32Le(header + 8))));  // bottom-up headers too
    if (!SideOk(width) || !SideOk(height)) return false;
    const int64_t stride = ((width - 1) / 4 + 1) * 4;
    const int64_t area = stride * height;
    if (area > stream.Remaining() * kLzssMaxRatio + 18) return false;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.stride = int32_t(stride);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = header + 40 + i * 4;
        out.palette[size_t(i)] = plat::RGBQUAD{e[0], e[1], e[2], 0};
    }
    out.pixels.assign(size_t(area), 0);
    LzssDecode(stream, out.pixels.data(), out.pixels.size());
    return true;
}

size_t FullDecodeUnits(ImageStream& stream, uint8_t* area, size_t size) {
    ByteReader in(stream);
    size_t pos = 0;  // bytes; always a whole number of units
    while (pos < size) {
        uint8_t code;
        if (!in.Byte(code)) break;
        uint32_t n = 1, d = 1;
        uint8_t b;
        switch (code) {
            case 0:  // the previous unit n times
                if (!in.Byte(b)) return pos;
                n = b;
                break;
            case 1: {
                uint8_t ops[2];
                if (!in.Bytes(ops, 2)) return pos;
                n = ops[0], d = ops[1];
                break;
            }
            case 2: {
                uint8_t ops[3];
                if (!in.Bytes(ops, 3)) return pos;
                n = ops[0], d = GetU16Le(ops + 1);
                break;
            }
            case 3:
                if (!in.Byte(b)) return pos;
                d = b;
                break;
            case 4:
                if (!in.U16(d)) return pos;
                break;
            default: {  // literal units
                const size_t bytes = size_t(code - 4) * 3;
                uint8_t lit[251 * 3];
                if (!in.Bytes(lit, bytes)) return pos;
                std::memcpy(area + pos, lit, std::min(bytes, size - pos));
                pos += bytes;
                continue;
            }
        }
        CopyBack<3>(area, size, pos, d, n);
        pos += size_t(n) * 3;
    }
    return std::min(pos, size);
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
            case 8:
                break;
            case 9:
                d = w;
                break;
            case 10:
                d = w + 1;
                break;
            case 11:
                d = w - 1;
                break;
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

void SetMaskBit(uint8_t* maskRow, int32_t x, bool transparent) {
    const uint8_t bit = uint8_t(0x80u >> (x & 7));
    if (transparent) {
        maskRow[x >> 3] |= bit;
    } else {
        maskRow[x >> 3] &= uint8_t(~bit);
    }
}

// Black pixels become transparent, all others opaque; eight pixels a mask byte.
void MaskFromBlack(CSurface& s) {
    const CSurfaceSize size = s.GetSize();
    for (int32_t y = 0; y < size.cy; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(s.GetBits() + int64_t(y) * s.GetStride());
        uint8_t* mask = s.GetMaskBits() + int64_t(y) * s.GetMaskStride();
        for (int32_t x0 = 0; x0 < size.cx; x0 += 8) {
            uint8_t bits = 0;
            const int32_t n = std::min(8, size.cx - x0);
            for (int32_t k = 0; k < n; ++k) bits |= uint8_t(((row[x0 + k] & 0xFFFFFF) == 0) << (7 - k));
            mask[x0 >> 3] = bits;
        }
    }
}

bool IsBlack(const plat::RGBQUAD& q) {
    return (q.rgbBlue | q.rgbGreen | q.rgbRed) == 0;
}

}  // namespace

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
        case kKind256G:
            return Read256G(stream);
        case kKindFull:
            return ReadFull(stream);
        default:
            return nullptr;
    }
}

CSurface* CImageReader::Read256GRaw(ImageStream& stream) {
    if (ReadImageKind(stream) != kKind256G) return nullptr;
    Indexed8 pic;
    if (!Decode256G(stream, pic)) return nullptr;
    auto s = std::make_unique<CSurface>();
    if (!s->Create8(pic.width, pic.height, pic.palette.data())) return nullptr;
    for (int32_t y = 0; y < pic.height; ++y) {
        uint8_t* row = s->GetBits() + int64_t(y) * s->GetStride();
        const uint8_t* src = pic.pixels.data() + int64_t(y) * pic.stride;
        std::memcpy(row, src, size_t(std::min(pic.stride, s->GetStride())));
        uint8_t* mask = s->GetMaskBits() + int64_t(y) * s->GetMaskStride();
        for (int32_t x = 0; x < pic.width; ++x) SetMaskBit(mask, x, IsBlack(pic.palette[src[x]]));
    }
    return s.release();
}

CSurface* CImageReader::Read256G(ImageStream& stream) {
    Indexed8 pic;
    if (!Decode256G(stream, pic)) return nullptr;
    auto s = std::make_unique<CSurface>();
    if (!s->Create32(pic.width, pic.height, false)) return nullptr;
    // The palette colours become pixels, and a pixel is transparent exactly
    // when its palette entry is black, whatever its index.
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        const plat::RGBQUAD& q = pic.palette[size_t(i)];
        colour[i] = uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
    }
    for (int32_t y = 0; y < pic.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s->GetBits() + int64_t(y) * s->GetStride());
        const uint8_t* src = pic.pixels.data() + int64_t(y) * pic.stride;
        for (int32_t x = 0; x < pic.width; ++x) row[x] = colour[src[x]];
    }
    MaskFromBlack(*s);
    return s.release();
}

CSurface* CImageReader::ReadFull(ImageStream& stream) {
    uint8_t header[4];
    if (stream.Read(header, 4) != 4) return nullptr;
    const int32_t width = int32_t(GetU16Le(header));
    const int32_t height = int32_t(GetU16Le(header + 2));
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    const int64_t stride = StrideFull(width);
    const int64_t size = stride * height;
    if (size > stream.Remaining() * kFullMaxRatio + 765) return nullptr;
    auto s = std::make_unique<CSurface>();
    if (!s->Create32(width, height, false)) return nullptr;
    // An early end leaves the rest of the picture black.
    std::vector<uint8_t> area(size_t(size), 0);
    FullDecodeUnits(stream, area.data(), area.size());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = area.data() + int64_t(y) * stride;
        uint8_t* dst = s->GetBits() + int64_t(y) * s->GetStride();
        for (int32_t x = 0; x < width; ++x) {
            dst[x * 4] = src[x * 3];
            dst[x * 4 + 1] = src[x * 3 + 1];
            dst[x * 4 + 2] = src[x * 3 + 2];
            dst[x * 4 + 3] = 0;
        }
    }
    MaskFromBlack(*s);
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
