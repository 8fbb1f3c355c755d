// Cursor (.CUR) and animated cursor (.ANI) files.
#include <cstring>

#include "tools/picenc/PicEnc.h"

namespace picenc {

namespace {

constexpr uint32_t kInfoHeader = 40;

// The array type admits exactly four characters and the ending zero, which is not written. Unlike
// Tag, this stores the bytes uninverted.
void PutTag(Bytes& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// The directory of one picture, then its bitmap: header (height counting colour
// and mask), palette, colour rows and mask rows, both bottom row first.
Bytes WrapCur(const Image& image, uint16_t hotX, uint16_t hotY, uint16_t bits, const Bytes& palette,
              const Bytes& colour, const Bytes& mask) {
    // Built before the directory, because the directory entry needs its size.
    Bytes dib;
    PutU32(dib, kInfoHeader);
    PutU32(dib, uint32_t(image.width));
    PutU32(dib, uint32_t(image.height * 2));
    PutU16(dib, 1);
    PutU16(dib, bits);
    PutU32(dib, 0);  // BI_RGB
    PutU32(dib, uint32_t(colour.size() + mask.size()));
    PutU32(dib, 0), PutU32(dib, 0);
    // Palette entries take 4 bytes, so the 8-byte black and white palette counts 2.
    PutU32(dib, bits <= 8 ? uint32_t(palette.size() / 4) : 0);
    PutU32(dib, 0);
    dib.insert(dib.end(), palette.begin(), palette.end());
    dib.insert(dib.end(), colour.begin(), colour.end());
    dib.insert(dib.end(), mask.begin(), mask.end());

    Bytes out;
    PutU16(out, 0);
    PutU16(out, 2);  // a cursor
    PutU16(out, 1);
    // The size fields are one byte wide, and the format reads 0 as 256.
    out.push_back(uint8_t(image.width >= 256 ? 0 : image.width));
    out.push_back(uint8_t(image.height >= 256 ? 0 : image.height));
    out.push_back(bits == 1 ? 2 : 0);
    out.push_back(0);
    PutU16(out, hotX);
    PutU16(out, hotY);
    PutU32(out, uint32_t(dib.size()));
    // The bitmap follows the 6-byte header and the single 16-byte entry.
    PutU32(out, 6 + 16);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// Rows hold one bit per pixel, padded to 32 bits: a width of 33 takes 8 bytes. Set bits mark fully
// transparent pixels, the leftmost in the highest bit, so x = 10 is 0x20 in byte 1.
Bytes MaskRows(const Image& image) {
    const size_t stride = ((size_t(image.width) + 31) / 32) * 4;
    Bytes mask(stride * size_t(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.At(x, y)[3] == 0)
                mask[size_t(image.height - 1 - y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return mask;
}

}  // namespace

Bytes EncodeCur(const Image& image, uint16_t hotX, uint16_t hotY) {
    // Rows are flipped while copying; at 4 bytes a pixel they need no padding.
    Bytes colour(size_t(image.width) * size_t(image.height) * 4);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(&colour[size_t(image.height - 1 - y) * size_t(image.width) * 4], image.At(0, y),
                    size_t(image.width) * 4);
    return WrapCur(image, hotX, hotY, 32, Bytes{}, colour, MaskRows(image));
}

// Visible pixels turn white when their three channels sum to 384 or more, a mean of 128.
// Transparent ones stay 0 in the colour rows and are set in the mask, which leaves the screen
// behind them unchanged.
Bytes EncodeCurMono(const Image& image, uint16_t hotX, uint16_t hotY) {
    const Bytes palette{0, 0, 0, 0, 255, 255, 255, 0};
    const size_t stride = ((size_t(image.width) + 31) / 32) * 4;
    Bytes colour(stride * size_t(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[3] != 0 && p[0] + p[1] + p[2] >= 384)
                colour[size_t(image.height - 1 - y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    return WrapCur(image, hotX, hotY, 1, palette, colour, MaskRows(image));
}

// Without steps the frames are shown in order at the common rate; steps add a duration and a frame
// number each, and those numbers must be valid indexes into `frames`.
Bytes EncodeAni(const std::vector<Bytes>& frames, const std::vector<AniStep>& steps, uint32_t jiffies) {
    Bytes body;
    PutTag(body, "ACON");
    PutTag(body, "anih");
    // The chunk's size, followed by the header's own size field: nine 32-bit values make 36 bytes.
    PutU32(body, 36);
    PutU32(body, 36);
    PutU32(body, uint32_t(frames.size()));
    PutU32(body, uint32_t(steps.empty() ? frames.size() : steps.size()));
    for (int i = 0; i < 4; ++i) PutU32(body, 0);  // size, bit count, planes: from the frames
    PutU32(body, jiffies);
    PutU32(body, steps.empty() ? 1 : 3);  // frames are cursor files (+ a sequence)
    if (!steps.empty()) {
        PutTag(body, "rate");
        PutU32(body, uint32_t(steps.size() * 4));
        for (const AniStep& s : steps) PutU32(body, s.jiffies);
        PutTag(body, "seq ");
        PutU32(body, uint32_t(steps.size() * 4));
        for (const AniStep& s : steps) PutU32(body, s.frame);
    }
    Bytes list;
    PutTag(list, "fram");
    for (const Bytes& f : frames) {
        PutTag(list, "icon");
        PutU32(list, uint32_t(f.size()));
        list.insert(list.end(), f.begin(), f.end());
        // RIFF chunks are padded to an even length; the pad byte is left out of the chunk's own
        // size but counts in the list's.
        if (f.size() & 1) list.push_back(0);
    }
    PutTag(body, "LIST");
    PutU32(body, uint32_t(list.size()));
    body.insert(body.end(), list.begin(), list.end());
    Bytes out;
    PutTag(out, "RIFF");
    // Counts from the form tag on, without the 8 bytes of "RIFF" and this field.
    PutU32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace picenc
