// Fonts for the game's text: a font is asked for by a Windows-style description (face
// "ＭＳ ゴシック", Shift-JIS character set, height, weight, italic) and gives
// monochrome glyphs. The game places every character itself (advance = bytes × size
// / 2), so a font only has to render one character with the cell's top-left at the
// given point. Glyphs are cached per size and style: drawing text is a lookup and a
// bit loop. Tests replace the real fonts through SetFontFactory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/gfx/Bitmap.h"

namespace plat {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t FIXED_PITCH = 1;

// Background modes of a device context.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// The description a font is made from (the fields of a LOGFONT the game sets).
struct FontSpec {
    // > 0: cell height (ascent + descent); < 0: character (em) height; 0: 16 pixels.
    int32_t height = 0;
    // 0: the face's own proportions; > 0: the advance of a half-width character.
    int32_t width = 0;
    int32_t weight = FW_NORMAL;  // >= FW_BOLD renders a synthetic bold
    bool italic = false;         // synthetic slant
    uint8_t charSet = SHIFTJIS_CHARSET;
    uint8_t pitchAndFamily = FIXED_PITCH;
    std::string faceName;  // CP932 bytes, as the game keeps it
};

// One rendered character: its coverage as rows of bits (1 = set, the most
// significant bit of a byte the leftmost pixel), placed relative to the top-left of
// the character cell. Rows are `pitch` bytes apart; the pitch is a multiple of eight
// and the bits past the width are zero, so a row can be read 64 bits at a time.
struct Glyph {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> bits;  // pitch × height

    // Makes the bitmap width × height with nothing set (negative sizes count as 0).
    void Resize(int32_t w, int32_t h) {
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        pitch = (width + 63) / 64 * 8;
        bits.assign(size_t(pitch) * size_t(height), 0);
    }
    // (x, y) must lie inside the glyph.
    bool Covers(int32_t x, int32_t y) const {
        return (bits[size_t(y) * size_t(pitch) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
    }
    void Set(int32_t x, int32_t y) {
        bits[size_t(y) * size_t(pitch) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
    const uint8_t* Row(int32_t y) const { return bits.data() + size_t(y) * size_t(pitch); }
};

class Font {
public:
    virtual ~Font() = default;
    virtual const FontSpec& Spec() const = 0;
    // Cell height in pixels (ascent + descent).
    virtual int32_t CellHeight() const = 0;
    // The glyph of a Unicode character; never null (an absent character gives an
    // empty glyph with the face's default advance). Valid while the font lives.
    virtual const Glyph& GetGlyph(char32_t ch) = 0;
};

// CP932 lead bytes: 0x81..0x9F and 0xE0..0xFC.
constexpr bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of the character that starts at text[0] within len bytes (1 or 2; a lead
// byte at the very end counts as one byte).
inline int Cp932CharBytes(const char* text, int len) {
    return (len >= 2 && IsCp932LeadByte(uint8_t(text[0])) && text[1] != '\0') ? 2 : 1;
}

using FontFactory = std::function<std::unique_ptr<Font>(const FontSpec&)>;

// Makes a font; null when no face can be found. The default factory resolves the face
// through fontconfig (a Japanese monospace face for the Shift-JIS set) and renders
// with FreeType.
std::unique_ptr<Font> CreateFont(const FontSpec& spec);
// Replaces the factory (tests install a fake); an empty function restores FreeType.
void SetFontFactory(FontFactory factory);

// Starts the system's font lookup (fontconfig reads its configuration and caches,
// several milliseconds) on a thread of its own, so that it runs while the game
// starts; the first font made waits for it. Call it once no other thread changes
// the process's locale any more (the window system's start-up does).
void StartFontLookup();

// Whether the game's face "ＭＳ ゴシック" (a Japanese monospace font) can be made.
// Without one every text and message box is blank: this then says so on stderr,
// naming the Debian package that provides one (fonts-ipafont-gothic). Start-up
// asks once.
bool CheckJapaneseFont();

// Draws CP932 text (len bytes, or up to its zero byte when len < 0) with the cell's
// top-left at (x, y) into dst in one colour, set coverage only; characters advance by
// the font's glyph advance. Returns the total advance.
int32_t DrawTextToBitmap(Bitmap& dst, int32_t x, int32_t y, const char* text, int len, COLORREF colour,
                         Font& font, const ClipRegion* clip = nullptr);
// The rectangle DrawTextToBitmap with the same arguments would set pixels in (before
// any clipping); empty for text without ink.
RECT TextInkBounds(Font& font, int32_t x, int32_t y, const char* text, int len);
// Width (sum of glyph advances) and cell height of the text.
SIZE GetTextExtent(Font& font, const char* text, int len);

}  // namespace plat
