/*
 * Makes fonts and walks CP932 text through them to draw or measure it. Drawing, ink bounds and
 * extent all step through the text with ForEachChar and add up the same glyph advances, so they
 * agree on where each character stands. CreateFont calls the factory set by SetFontFactory, or
 * FreeType when none is set; factoryMutex guards that shared factory.
 */
#include "platform/gfx/Font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/TextCodec.h"
#include "platform/gfx/FreeTypeFont.h"
#include "res/AppText.h"

namespace plat {
namespace {

std::mutex factoryMutex;
FontFactory& Factory() {
    static FontFactory factory;
    return factory;
}

// Calls fn(unicode, bytes) for each CP932 character of the text.
template <typename Fn>
void ForEachChar(const char* text, int len, Fn fn) {
    if (!text) return;
    if (len < 0) len = int(std::char_traits<char>::length(text));
    int i = 0;
    while (i < len && text[i] != '\0') {
        const int n = Cp932CharBytes(text + i, len - i);
        // The casts stop a signed char from spreading its sign bit into the code. Bytes 0x82 0xA0
        // give 0x82A0, which is U+3042.
        const uint16_t code =
            n == 2 ? uint16_t((uint8_t(text[i]) << 8) | uint8_t(text[i + 1])) : uint8_t(text[i]);
        fn(Cp932CharToUnicode(code));
        i += n;
    }
}

}  // namespace

std::unique_ptr<Font> CreateFont(const FontSpec& spec) {
    FontFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex);
        // Copied under the lock and called after it is released, so a factory may itself call
        // CreateFont or SetFontFactory without deadlock.
        factory = Factory();
    }
    if (factory) return factory(spec);
    return CreateFreeTypeFont(spec);
}

void StartFontLookup() { StartFreeTypeFontLookup(); }

void SetFontFactory(FontFactory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex);
    Factory() = std::move(factory);
}

bool CheckJapaneseFont() {
    FontSpec spec;
    spec.height = 16;
    spec.faceName = Utf8ToCp932(res::app::kFontGothic);
    if (CreateFont(spec)) return true;
    std::fprintf(stderr,
                 "taleloom: no Japanese font was found, so the game's text and its message boxes stay blank "
                 "(their texts are also written here); install one, for example the Debian package "
                 "fonts-ipafont-gothic\n");
    return false;
}

int32_t DrawTextToBitmap(Bitmap& dst, int32_t x, int32_t y, const char* text, int len, COLORREF colour,
                         Font& font, const ClipRegion* clip) {
    if (!dst.IsCreated()) return 0;
    const uint32_t value = dst.ColorToPixel(colour);
    const RECT bounds = dst.Bounds();
    const PixelFormat format = dst.Format();
    // One pixel, written straight into its row in the bitmap's own format.
    auto put = [&](uint8_t* row, int32_t px, int32_t py) {
        if (clip && !clip->Contains(px, py)) return;
        switch (format) {
            case PixelFormat::Mono1: {
                // For px = 10 this is bit 0x20 of byte 1; the other seven pixels in the byte are
                // kept.
                const uint8_t bit = uint8_t(0x80 >> (px & 7));
                row[px >> 3] = (value & 1) ? uint8_t(row[px >> 3] | bit) : uint8_t(row[px >> 3] & ~bit);
                break;
            }
            case PixelFormat::Indexed8: row[px] = uint8_t(value); break;
            default: std::memcpy(row + size_t(px) * 4, &value, 4); break;
        }
    };
    int64_t penX = x;
    ForEachChar(text, len, [&](char32_t ch) {
        const Glyph& g = font.GetGlyph(ch);
        // The glyph's columns and rows that land inside the bitmap, found once per glyph.
        const int64_t originX = penX + g.left, originY = int64_t(y) + g.top;
        // Clamping to the glyph's own columns gives an empty range when it lies wholly outside.
        // With bounds 0 to 100 and a width of 8, originX = -3 gives columns 3 to 8, and originX =
        // 96 gives 0 to 4 (end excluded).
        const int32_t firstX = int32_t(std::clamp<int64_t>(bounds.left - originX, 0, g.width));
        const int32_t endX = int32_t(std::clamp<int64_t>(bounds.right - originX, firstX, g.width));
        const int32_t firstY = int32_t(std::clamp<int64_t>(bounds.top - originY, 0, g.height));
        const int32_t endY = int32_t(std::clamp<int64_t>(bounds.bottom - originY, firstY, g.height));
        // Advanced before the early return, so a glyph outside the bitmap still moves the pen and
        // counts in the returned total.
        penX += g.advance;
        if (firstX >= endX) return;
        const int32_t firstByte = firstX >> 3, lastByte = (endX - 1) >> 3;
        const uint8_t headMask = uint8_t(0xFF >> (firstX & 7));
        // Keeps the columns before endX: 11 gives 0xE0, three pixels of the last byte. When first
        // and last byte are the same, both masks apply: columns 3 to 5 leave 0x1F & 0xFC = 0x1C.
        const uint8_t tailMask = uint8_t(0xFF00 >> (((endX - 1) & 7) + 1));
        for (int32_t gy = firstY; gy < endY; ++gy) {
            const uint8_t* bits = g.Row(gy);
            const int32_t py = int32_t(originY + gy);
            uint8_t* row = dst.Row(py);
            // Whole bytes of the row at a time: empty ones are passed, set bits found
            // from the top down.
            for (int32_t k = firstByte; k <= lastByte; ++k) {
                uint32_t b = bits[k];
                if (k == firstByte) b &= headMask;
                if (k == lastByte) b &= tailMask;
                while (b) {
                    // The loop condition keeps b nonzero, as __builtin_clz is undefined for 0. For
                    // b = 0x20 the bit is 5, so the column is 2.
                    const int bit = 31 - __builtin_clz(b);  // 7 = the leftmost pixel of the byte
                    b &= ~(1u << bit);
                    put(row, int32_t(originX + k * 8 + (7 - bit)), py);
                }
            }
        }
    });
    return int32_t(penX - x);
}

RECT TextInkBounds(Font& font, int32_t x, int32_t y, const char* text, int len) {
    // Starts inside out, so the first glyph with ink sets all four sides. If none has any, left
    // stays above right and the result is the empty RECT.
    int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int64_t penX = x;
    ForEachChar(text, len, [&](char32_t ch) {
        const Glyph& g = font.GetGlyph(ch);
        if (g.width > 0 && g.height > 0) {
            left = std::min(left, penX + g.left);
            right = std::max(right, penX + g.left + g.width);
            top = std::min(top, int64_t(y) + g.top);
            bottom = std::max(bottom, int64_t(y) + g.top + g.height);
        }
        penX += g.advance;
    });
    if (left >= right || top >= bottom) return RECT{};
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return RECT{clamp32(left), clamp32(top), clamp32(right), clamp32(bottom)};
}

SIZE GetTextExtent(Font& font, const char* text, int len) {
    // The height does not depend on the text: empty or null text gives width 0 and a full cell
    // height.
    SIZE size{0, font.CellHeight()};
    ForEachChar(text, len, [&](char32_t ch) { size.cx += font.GetGlyph(ch).advance; });
    return size;
}

}  // namespace plat
