/*
 * Encodes images into a set of small binary formats, building each file's bytes in memory. Two
 * schemes do the compressing: a byte-wise LZSS for palette pictures, and a run and copy encoder
 * over whole items, whose ItemMatcher serves both the 3-byte and the 4-byte format. For these
 * formats one function makes the code stream and another adds the header, so a caller can also
 * wrap a stream of its own. Both schemes are greedy, and their search limits affect the output's
 * size, not what it decodes to.
 */
#include "tools/picenc/PicEnc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace picenc {

void PutU16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

static void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The tag is stored with all its bits inverted: 'F' (0x46) becomes 0xB9.
Bytes Tag(const char (&tag)[5]) {
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(~uint8_t(tag[i])));
    return out;
}

// ---- LZSS -------------------------------------------------------------------

namespace {

constexpr int kRingSize = 4096;
constexpr int kRingStart = 4078;  // the decoder's first write position
// A match costs two bytes, so three is the shortest that saves any. Its length has 4 bits, where 0
// to 15 stand for 3 to 18.
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
// Matches reach at most this far back, so neither the source nor the bytes a
// copy writes ever wrap onto each other in the decoder's ring.
constexpr int kMaxDistance = kRingSize - kMaxMatch;
// Bounds the search on repetitive input, at some cost in compression.
constexpr int kChainLimit = 48;

// Hash chains over 3-byte prefixes of a byte sequence.
class MatchFinder {
public:
    // head_ holds the newest position for each hash and prev_ the one before it, with -1 ending a
    // chain.
    explicit MatchFinder(size_t size) : prev_(size, -1), head_(1 << 16, -1) {}
    static uint32_t Hash(const uint8_t* p) {
        return (uint32_t(p[0]) << 8 ^ uint32_t(p[1]) << 4 ^ p[2]) & 0xFFFF;
    }
    // Positions must come in rising order, so that chains run from nearest to farthest;
    // LzssCompress stops at the first candidate out of reach. Three bytes have to be readable at
    // pos.
    void Insert(const uint8_t* base, int64_t pos) {
        uint32_t h = Hash(base + pos);
        prev_[size_t(pos)] = head_[h];
        head_[h] = pos;
    }
    int64_t Head(const uint8_t* p) const { return head_[Hash(p)]; }
    int64_t Prev(int64_t pos) const { return prev_[size_t(pos)]; }

private:
    std::vector<int64_t> prev_;
    std::vector<int64_t> head_;
};

}  // namespace

// Writes groups of a flag byte and up to eight items, lowest flag bit first: a set bit means one
// literal byte, a clear one a two-byte match. It takes the longest match found at each position
// without looking ahead. Empty input gives empty output.
Bytes LzssCompress(const uint8_t* data, size_t size) {
    // The ring holds zeros before the first byte: the encoder sees the input
    // behind kRingStart zeros and may match into them.
    Bytes virt(size_t(kRingStart), 0);
    virt.insert(virt.end(), data, data + size);
    const size_t total = virt.size();
    MatchFinder finder(total);
    // Makes the leading zeros findable, so data that starts with zeros can begin with a match.
    for (size_t p = 0; p + kMinMatch <= size_t(kRingStart); ++p) finder.Insert(virt.data(), int64_t(p));

    Bytes out;
    size_t flagPos = 0;
    int bit = 8;
    size_t pos = kRingStart;
    // Opens a new flag byte after eight items; bit starts at 8, so the first item opens one too.
    // The flag byte is remembered by index because push_back may move the buffer.
    auto beginItem = [&](bool literal) {
        if (bit == 8) {
            flagPos = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (literal) out[flagPos] |= uint8_t(1u << bit);
        ++bit;
    };
    while (pos < total) {
        int bestLen = 0;
        int64_t bestSrc = 0;
        const size_t avail = std::min<size_t>(kMaxMatch, total - pos);
        if (avail >= size_t(kMinMatch)) {
            int64_t cand = finder.Head(virt.data() + pos);
            for (int chain = 0; cand >= 0 && chain < kChainLimit; ++chain, cand = finder.Prev(cand)) {
                if (int64_t(pos) - cand > kMaxDistance) break;
                int len = 0;
                // The source may run on into the bytes being encoded: at distance 1, eighteen more
                // equal bytes become one match. The decoder must therefore copy byte by byte.
                while (size_t(len) < avail && virt[size_t(cand) + size_t(len)] == virt[pos + size_t(len)])
                    ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestSrc = cand;
                    if (size_t(len) == avail) break;
                }
            }
        }
        int advance = 1;
        if (bestLen >= kMinMatch) {
            beginItem(false);
            // A source at 5000 has ring position 904 (0x388). With length 7 the first byte is
            // 0x88, and the second joins 0x30 from the top four bits with 7 - 3 = 4, giving 0x34.
            const uint32_t ringPos = uint32_t(bestSrc) % kRingSize;  // virtual index == ring index mod 4096
            out.push_back(uint8_t(ringPos));
            out.push_back(uint8_t(((ringPos >> 4) & 0xF0) | uint32_t(bestLen - kMinMatch)));
            advance = bestLen;
        } else {
            beginItem(true);
            out.push_back(virt[pos]);
        }
        // Positions inside a match are entered too, so later matches can start there. The last two
        // lack a full three-byte prefix and are left out.
        for (int i = 0; i < advance; ++i, ++pos) {
            if (pos + kMinMatch <= total) finder.Insert(virt.data(), int64_t(pos));
        }
    }
    return out;
}

Bytes EncodeValueMap(int32_t width, int32_t height,
                     const std::function<uint8_t(int32_t x, int32_t y)>& value) {
    Palette8 palette;
    // With a grey ramp as palette, looking up an index gives the value itself.
    for (int i = 0; i < 256; ++i) palette.Set(i, uint8_t(i), uint8_t(i), uint8_t(i));
    const int32_t stride = Stride8(width);
    Bytes indices(size_t(stride) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) indices[size_t(y) * size_t(stride) + size_t(x)] = value(x, y);
    return Encode256G(width, height, palette, indices);
}

// Stores the height and the compressed data as given, without checking that they agree.
Bytes Encode256GRaw(int32_t width, int32_t storedHeight, const Palette8& palette, const Bytes& lzss) {
    Bytes out = Tag("256G");
    // BITMAPINFOHEADER: size, width, height, planes, bit count, the rest zero.
    PutU32(out, 40);
    PutU32(out, uint32_t(width));
    PutU32(out, uint32_t(storedHeight));
    PutU16(out, 1);
    PutU16(out, 8);
    for (int i = 0; i < 24; ++i) out.push_back(0);
    out.insert(out.end(), palette.bgrx.begin(), palette.bgrx.end());
    PutU32(out, 0);
    Append(out, lzss);
    return out;
}

// negativeHeight changes just the sign stored; the rows keep their order.
Bytes Encode256G(int32_t width, int32_t height, const Palette8& palette, const Bytes& indices,
                 bool negativeHeight) {
    return Encode256GRaw(width, negativeHeight ? -height : height, palette,
                         LzssCompress(indices.data(), indices.size()));
}

// Lossless: colours get indices in order of first appearance, and a 257th colour makes it return
// false with the outputs partly filled. Alpha is not in the key, so pixels that differ in alpha
// alone share an index.
bool Quantize256(const Image& image, Palette8& palette, Bytes& indices) {
    std::map<uint32_t, int> colours;
    const int32_t stride = Stride8(image.width);
    indices.assign(size_t(stride) * size_t(image.height), 0);
    palette = Palette8{};
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            const uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            auto it = colours.find(key);
            if (it == colours.end()) {
                if (colours.size() == 256) return false;
                const int index = int(colours.size());
                it = colours.emplace(key, index).first;
                palette.Set(index, p[2], p[1], p[0]);
            }
            indices[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(it->second);
        }
    }
    return true;
}

// ---- "FULL" ---------------------------------------------------------------

void FullCodeWriter::Literals(const uint8_t* units, int count) {
    // The code byte carries the count: 1 to 251 become 5 to 255, so the caller must split longer
    // runs.
    Put(uint8_t(count + 4));
    out.insert(out.end(), units, units + size_t(count) * 3);
}

namespace {

// Greedy encoder over fixed-size items (3-byte units or 4-byte pixels): finds
// the longest earlier run equal to what follows, through hash chains on one item.
template <size_t kItem>
class ItemMatcher {
public:
    // Keeps a pointer to the items, which must stay in place while the matcher is in use.
    ItemMatcher(const uint8_t* items, size_t count) : items_(items), count_(count), prev_(count, -1) {}
    // Call in rising order, as Best stops at the first candidate that is too far away.
    void Insert(size_t i) {
        const uint32_t h = Hash(i);
        prev_[i] = head_[h];
        head_[h] = int64_t(i);
    }
    bool Same(size_t a, size_t b) const {
        return std::memcmp(items_ + a * kItem, items_ + b * kItem, kItem) == 0;
    }
    // Longest match for position i at distance ≤ maxDist (≥ 2), of at most maxLen items.
    void Best(size_t i, size_t maxDist, size_t maxLen, size_t& len, size_t& dist) const {
        // A len of 0 means no match. Of equally long matches the nearest wins, since a later
        // candidate has to be strictly longer.
        len = 0;
        dist = 0;
        int64_t cand = head_[Hash(i)];
        for (int chain = 0; cand >= 0 && chain < 32; ++chain, cand = prev_[size_t(cand)]) {
            const size_t d = i - size_t(cand);
            if (d > maxDist) break;
            // Distance 1 repeats the previous item, which RunOfPrevious handles.
            if (d < 2) continue;
            size_t l = 0;
            while (l < maxLen && i + l < count_ && Same(size_t(cand) + l, i + l)) ++l;
            if (l > len) len = l, dist = d;
            if (l == maxLen) break;
        }
    }
    // Counts the items from i on that equal item i - 1; the first item has nothing before it.
    size_t RunOfPrevious(size_t i, size_t maxLen) const {
        if (i == 0) return 0;
        size_t l = 0;
        while (l < maxLen && i + l < count_ && Same(i - 1, i + l)) ++l;
        return l;
    }

private:
    // Cut to 16 bits to index the 65536 heads. Different items may collide, which does no harm
    // because Best compares the items themselves.
    uint32_t Hash(size_t i) const {
        uint32_t h = 2166136261u;
        for (size_t k = 0; k < kItem; ++k) h = (h ^ items_[i * kItem + k]) * 16777619u;
        return h & 0xFFFF;
    }
    const uint8_t* items_;
    size_t count_;
    std::vector<int64_t> prev_;
    std::vector<int64_t> head_ = std::vector<int64_t>(1 << 16, -1);
};

}  // namespace

// Prefers a run of the previous unit, then a copy, then a single repeated unit, and last a
// literal. Units are counted from the start of the area, not of a row, so they need not line up
// with pixels.
Bytes EncodeFullUnits(const Bytes& area) {
    // The decoder runs in 3-byte units straight through the padded rows; the
    // last unit may reach past the area, so pad the copy to whole units.
    Bytes units = area;
    while (units.size() % 3) units.push_back(0);
    const size_t count = units.size() / 3;
    ItemMatcher<3> matcher(units.data(), count);
    FullCodeWriter w;
    size_t literalStart = 0, literalCount = 0;
    // Pending literals must be written before any other code, or the units would come out in the
    // wrong order.
    auto flush = [&] {
        if (literalCount) w.Literals(&units[literalStart * 3], int(literalCount));
        literalCount = 0;
    };
    size_t i = 0;
    while (i < count) {
        // The limits are what the codes can hold: one byte for a length, two for a distance.
        const size_t run = matcher.RunOfPrevious(i, 255);
        size_t len, dist;
        matcher.Best(i, 65535, 255, len, dist);
        size_t advance = 0;
        if (run >= 2 && run >= len) {
            flush();
            w.Repeat(uint8_t(run));
            advance = run;
        } else if (len >= 2) {
            flush();
            if (dist <= 255) {
                w.CopyNear(uint8_t(len), uint8_t(dist));
            } else {
                w.CopyFar(uint8_t(len), uint16_t(dist));
            }
            advance = len;
        } else if (run == 1) {
            flush();
            w.OneNear(1);
            advance = 1;
        } else if (len == 1 && (dist <= 255 || literalCount == 0)) {
            // A far single unit is taken only when no literals are pending: joining an open
            // literal run costs just the unit's three bytes, while a new run needs a code byte as
            // well.
            flush();
            if (dist <= 255) {
                w.OneNear(uint8_t(dist));
            } else {
                w.OneFar(uint16_t(dist));
            }
            advance = 1;
        } else {
            if (literalCount == 0) literalStart = i;
            if (++literalCount == 251) flush();
            advance = 1;
        }
        for (size_t k = 0; k < advance; ++k) matcher.Insert(i + k);
        i += advance;
    }
    flush();
    return w.out;
}

Bytes WrapFull(uint16_t width, uint16_t height, const Bytes& codes) {
    Bytes out = Tag("FULL");
    PutU16(out, width);
    PutU16(out, height);
    Append(out, codes);
    return out;
}

Bytes EncodeFull(const Image& image) {
    const int32_t stride = StrideFull(image.width);
    // Row padding stays zero and is encoded too, since the stream covers whole padded rows. Alpha
    // is dropped by copying 3 bytes of each pixel.
    Bytes area(size_t(stride) * size_t(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            std::memcpy(&area[size_t(y) * size_t(stride) + size_t(x) * 3], image.At(x, y), 3);
        }
    }
    return WrapFull(uint16_t(image.width), uint16_t(image.height), EncodeFullUnits(area));
}

// ---- untagged 32-bit picture -------------------------------------------------

void Rle32CodeWriter::Copy(uint16_t d, uint16_t n) {
    // Codes 4 to 7: adding 2 marks a 16-bit distance, adding 1 a 16-bit count. Distance 300 with
    // count 5 gives the bytes 6, 0x2C, 0x01, 5.
    const bool farD = d > 255, longN = n > 255;
    Put(uint8_t(4 + (farD ? 2 : 0) + (longN ? 1 : 0)));
    if (farD) {
        PutU16(out, d);
    } else {
        Put(uint8_t(d));
    }
    if (longN) {
        PutU16(out, n);
    } else {
        Put(uint8_t(n));
    }
}

void Rle32CodeWriter::Literals(const uint8_t* pixels, int count) {
    // Counts of 1 to 244 become codes 12 to 255, hence the flush at 244 in EncodeRle32Pixels.
    Put(uint8_t(count + 11));
    out.insert(out.end(), pixels, pixels + size_t(count) * 4);
}

// Works like EncodeFullUnits but on 4-byte pixels, alpha included, with 16-bit lengths and extra
// codes for a single pixel that equals the one above, above left or above right.
Bytes EncodeRle32Pixels(const Image& image) {
    const size_t count = size_t(image.width) * size_t(image.height);
    const size_t width = size_t(image.width);
    ItemMatcher<4> matcher(image.bgra.data(), count);
    Rle32CodeWriter w;
    size_t literalStart = 0, literalCount = 0;
    auto flush = [&] {
        if (literalCount) w.Literals(&image.bgra[literalStart * 4], int(literalCount));
        literalCount = 0;
    };
    size_t i = 0;
    while (i < count) {
        const size_t run = matcher.RunOfPrevious(i, 65535);
        size_t len, dist;
        matcher.Best(i, 65535, 65535, len, dist);
        size_t advance = 1;
        if (run >= 2 && run >= len) {
            flush();
            if (run <= 255) {
                w.Repeat8(uint8_t(run));
            } else {
                w.Repeat16(uint16_t(run));
            }
            advance = run;
        } else if (len >= 2) {
            flush();
            w.Copy(uint16_t(dist), uint16_t(len));
            advance = len;
        } else if (run == 1) {
            flush();
            w.Previous();
        } else if (i >= width && matcher.Same(i, i - width)) {
            flush();
            w.Above();
        } else if (i >= width + 1 && matcher.Same(i, i - width - 1)) {
            // Neighbours are found by linear index, so at the start of a row this is the last
            // pixel two rows up.
            flush();
            w.AboveLeft();
        } else if (width > 1 && i >= width - 1 && matcher.Same(i, i - width + 1)) {
            // The condition excludes width 1, where i - width + 1 is i itself and would match a
            // pixel not yet decoded.
            flush();
            w.AboveRight();
        } else if (len == 1) {
            flush();
            if (dist <= 255) {
                w.One8(uint8_t(dist));
            } else {
                w.One16(uint16_t(dist));
            }
        } else {
            if (literalCount == 0) literalStart = i;
            if (++literalCount == 244) flush();
        }
        for (size_t k = 0; k < advance; ++k) matcher.Insert(i + k);
        i += advance;
    }
    flush();
    return w.out;
}

Bytes WrapRle32(int16_t width, int16_t height, uint8_t flags, const Bytes& data,
                const std::vector<Cell>& cells) {
    // The header takes 48 bytes: eight zeros, the size, flags at byte 15, then offset and length
    // of the data and of the cells. With 100 bytes of data the cells start at 148, each as six
    // 16-bit values.
    Bytes out(8, 0);
    PutU16(out, uint16_t(width));
    PutU16(out, uint16_t(height));
    out.push_back(0), out.push_back(0), out.push_back(0);
    out.push_back(flags);
    const uint32_t cellsSize = uint32_t(cells.size() * 12);
    PutU32(out, 48);
    PutU32(out, uint32_t(data.size()));
    PutU32(out, uint32_t(48 + data.size()));
    PutU32(out, cellsSize);
    out.resize(48, 0);
    Append(out, data);
    for (const Cell& c : cells) {
        for (int16_t v : {c.dx, c.dy, c.sx, c.sy, c.width, c.height}) PutU16(out, uint16_t(v));
    }
    return out;
}

Bytes EncodeRle32(const Image& image, const Rle32Options& options) {
    // The alpha option just sets a flag; the pixels carry their fourth byte either way.
    uint8_t flags = 0;
    if (options.alpha) flags |= 0x01;
    if (!options.cells.empty()) flags |= 0x20;
    return WrapRle32(int16_t(image.width), int16_t(image.height), flags, EncodeRle32Pixels(image),
                     options.cells);
}

// ---- ".GAD" -----------------------------------------------------------------

Bytes EncodeGad(const std::vector<GadDefinition>& definitions, const Bytes& sheet) {
    Bytes out = {'G', 'A', 'D', ' ', 0, 0, 0, 0};
    PutU16(out, uint16_t(definitions.size()));
    // A definition takes 12 bytes and each of its frames 8. The frame count is one byte, so a
    // definition can have at most 255 frames.
    for (const GadDefinition& d : definitions) {
        out.push_back(d.reserved);
        out.push_back(d.capture ? 1 : 0);
        out.push_back(uint8_t(d.frames.size()));
        out.push_back(0);
        PutU16(out, d.x), PutU16(out, d.y), PutU16(out, d.width), PutU16(out, d.height);
        for (const GadFrame& f : d.frames) {
            PutU16(out, f.sx), PutU16(out, f.sy), PutU16(out, f.duration);
            out.push_back(f.random ? 1 : 0);
            out.push_back(0);
        }
    }
    Append(out, sheet);
    return out;
}

// ---- rule masks ---------------------------------------------------------------

Bytes EncodeRuleBmp(int32_t width, int32_t height, const Bytes& grey) {
    // File rows are padded to 4 bytes, so a width of 13 takes 16. The input has no padding and its
    // top row first, while the file starts with the bottom row.
    const uint32_t rowBytes = (uint32_t(width) + 3) & ~3u;
    const uint32_t pixelOffset = 14 + 40 + 1024;
    Bytes out = {'B', 'M'};
    PutU32(out, pixelOffset + rowBytes * uint32_t(height));
    PutU32(out, 0);
    PutU32(out, pixelOffset);
    PutU32(out, 40);
    PutU32(out, uint32_t(width));
    PutU32(out, uint32_t(height));
    PutU16(out, 1);
    PutU16(out, 8);
    PutU32(out, 0);
    PutU32(out, rowBytes * uint32_t(height));
    PutU32(out, 2835), PutU32(out, 2835);
    PutU32(out, 256), PutU32(out, 0);
    for (int i = 0; i < 256; ++i)
        out.push_back(uint8_t(i)), out.push_back(uint8_t(i)), out.push_back(uint8_t(i)), out.push_back(0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const auto row = grey.begin() + std::ptrdiff_t(y) * width;
        out.insert(out.end(), row, row + width);
        for (uint32_t k = uint32_t(width); k < rowBytes; ++k) out.push_back(0);
    }
    return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test, so it happens even after a short write, and an error that
    // shows up only then counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Puts one small picture through several of the encoders. It has 13 * 7 = 91 pixels, so
// Quantize256 can't exceed 256 colours and its result needs no check.
std::vector<Bytes> SamplePictures() {
    Image image(13, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x)
            image.Set(x, y, uint8_t(x * 19), uint8_t(y * 30), uint8_t((x ^ y) & 3), uint8_t(x * y));
    }
    Palette8 palette;
    Bytes indices;
    Quantize256(image, palette, indices);
    Rle32Options withCells;
    withCells.alpha = true;
    withCells.cells = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    std::vector<GadDefinition> defs(2);
    defs[0].frames = {{0, 0, 10, false}, {4, 0, 20, true}};
    defs[1].capture = true;
    defs[1].frames = {{1, 1, 30, false}};
    const Bytes lzss = LzssCompress(indices.data(), indices.size());
    return {Encode256G(13, 7, palette, indices),
            Encode256G(13, 7, palette, indices, true),
            EncodeFull(image),
            Encode256GRaw(13, 7, palette, lzss),
            EncodeRle32(image, {}),
            EncodeRle32(image, withCells),
            EncodeGad(defs, EncodeFull(image))};
}

}  // namespace picenc
