// Text drawn straight into pictures: the script's inline text with its colour and
// number items, the wrapped block of a save slot's text, and the labels of the
// screens and the backlog. Every call makes its own font from the shared settings.
#include "graphics/VramText.h"

#include <algorithm>
#include <cstring>

#include "graphics/GameFont.h"
#include "graphics/Surface.h"
#include "graphics/TextRun.h"
#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"

namespace {

// Full-width forms: the minus sign, the ideographic space and the digit zero.
constexpr char kWideMinus[] = "\x81\x7C";
constexpr char kWideSpace[] = "\x81\x40";
constexpr char kWideZero[] = "\x82\x4F";

// Inline text items.
constexpr uint8_t kItemEnd = 0x00;
constexpr uint8_t kItemColour = 0x01;
constexpr uint8_t kItemNumber = 0x0A;
constexpr uint8_t kItemRun = 0xFF;

// The first row of the font table as the application sets it up, for a manager
// that was given no row.
const FontEntry& DefaultFontEntry() {
    static const FontEntry entry = [] {
        GameAppSettings settings;
        settings.InitFonts();
        return *settings.GetFontEntry0();
    }();
    return entry;
}

}  // namespace

std::string FormatNumber(int32_t value, int32_t minDigits, bool zeroPad, bool halfWidth) {
    const int charBytes = halfWidth ? 1 : 2;
    std::string out;
    // 64 bits: the negated smallest value still fits.
    int64_t magnitude = value;
    if (magnitude < 0) {
        out += halfWidth ? "-" : kWideMinus;
        magnitude = -magnitude;
    }
    int digits = 1;
    for (int64_t v = magnitude; v >= 10; v /= 10) ++digits;
    const int count = std::max(digits, minDigits);
    const size_t first = out.size();
    for (int i = 0; i < count; ++i) out += halfWidth ? "0" : kWideZero;
    // Digits from the right.
    size_t pos = out.size();
    for (int i = 0; i < digits; ++i) {
        pos -= size_t(charBytes);
        out[pos + size_t(charBytes) - 1] = char(out[pos + size_t(charBytes) - 1] + char(magnitude % 10));
        magnitude /= 10;
    }
    if (!zeroPad) {
        for (size_t p = first; p < pos; p += size_t(charBytes)) {
            if (halfWidth)
                out[p] = ' ';
            else
                out.replace(p, 2, kWideSpace);
        }
    }
    return out;
}

void FormatVarNumber(const std::function<int32_t(int32_t)>& variables, int32_t index, int32_t minDigits,
                     bool zeroPad, std::string& buffer, bool halfWidth) {
    buffer = FormatNumber(variables ? variables(index) : 0, minDigits, zeroPad, halfWidth);
}

// ---- text settings ----------------------------------------------------------------

void CVramManager::SetFontHeight(int32_t height) {
    if (height >= 1) textHeight = ClampTextHeight(height);
}

void CVramManager::SetFontStyle(int32_t bold, int32_t italic) {
    textBold = bold;
    textItalic = italic;
}

void CVramManager::SetTextLayout(int32_t charsPerLine, int32_t indentFrom, int32_t indent, int32_t maxChars,
                                 uint8_t supersample) {
    layoutCharsPerLine = std::clamp(charsPerLine, 1, 255);
    layoutIndentFrom = indentFrom;
    layoutIndent = std::clamp(indent, 0, layoutCharsPerLine - 1);
    layoutMaxChars = maxChars;
    layoutSupersample = supersample;
}

std::unique_ptr<plat::Font> CVramManager::MakeTextFont(int32_t height, int32_t bold) const {
    return CreateGameFont(fontEntry_ ? *fontEntry_ : DefaultFontEntry(), ClampTextHeight(height), bold != 0,
                          textItalic != 0);
}

// ---- the script's inline text ---------------------------------------------------------

void CVramManager::DrawTextToSlot(int32_t slot, int32_t x, int32_t y, const uint8_t* text, int32_t length,
                                  const VariableReader& variables) {
    const int32_t index = SlotIndex(slot);
    if (index < 0 || !slots[index] || !text) return;
    CSurface& target = *slots[index];
    std::unique_ptr<plat::Font> font = MakeTextFont(textHeight, textBold);
    const bool supersampled = layoutSupersample != 0;
    int32_t cx = x;
    auto colour = [this] { return plat::Rgb(textColour[2], textColour[1], textColour[0]); };
    auto draw = [&](const char* chars) {
        cx += target.DrawText(cx, y, colour(), font.get(), textHeight, chars, supersampled);
    };

    // Every byte counts against the length; the text stops where it runs out,
    // also where an operand or a trail byte should still follow.
    const size_t size = length > 0 ? size_t(length) : 0;
    size_t pos = 0;
    auto have = [&](size_t n) { return size - pos >= n; };
    bool ended = false;
    while (!ended && pos < size) {
        const uint8_t item = text[pos++];
        switch (item) {
            case kItemEnd: ended = true; break;
            case kItemColour:
                if (!have(3)) {
                    ended = true;
                    break;
                }
                textColour[2] = text[pos];  // stored blue, green, red
                textColour[1] = text[pos + 1];
                textColour[0] = text[pos + 2];
                pos += 3;
                break;
            case kItemNumber: {
                if (!have(5)) {
                    ended = true;
                    break;
                }
                const int32_t var = text[pos] | (text[pos + 1] << 8);
                const int32_t minDigits = text[pos + 2];
                const bool zeroPad = text[pos + 3] != 0, halfWidth = text[pos + 4] != 0;
                pos += 5;
                std::string number;
                FormatVarNumber(variables, var, minDigits, zeroPad, number, halfWidth);
                for (size_t i = 0; i < number.size(); i += 2) {
                    const char pair[3] = {number[i], i + 1 < number.size() ? number[i + 1] : '\0', '\0'};
                    cx += target.DrawTextRGB(cx, y, textColour[2], textColour[1], textColour[0], font.get(),
                                             textHeight, pair, supersampled);
                }
                break;
            }
            case kItemRun:
                // The run's characters as the message windows read them; a run the
                // length cuts short ends there, and so does the text.
                for (;;) {
                    const textrun::RunChar c = textrun::ReadRunChar(text, size, pos);
                    if (!c.isChar) break;
                    const char chars[3] = {char(c.bytes[0]), c.IsHalfWidth() ? '\0' : char(c.bytes[1]), '\0'};
                    draw(chars);
                }
                break;
            default: break;  // unknown items are skipped
        }
    }
    RepaintSlotArea(index, plat::RECT{x - 2, y - 2, cx + 2, y + textHeight + 2});
}

// ---- wrapped block ----------------------------------------------------------------------

void CVramManager::DrawWrappedText(int32_t slot, int32_t x, int32_t y, const char* text) {
    const int32_t index = SlotIndex(slot);
    if (index < 0 || !slots[index] || !text) return;
    CSurface& target = *slots[index];
    std::unique_ptr<plat::Font> font = MakeTextFont(textHeight, textBold);
    // The fields are public: hold them to what a 256-byte line can take here too.
    const int32_t perLine = std::clamp(layoutCharsPerLine, 1, 255);
    const int32_t indent = std::clamp(layoutIndent, 0, perLine - 1);
    const int32_t length = int32_t(strnlen(text, size_t(INT32_MAX)));
    const int32_t n = std::min(length, std::max(layoutMaxChars, 0));
    const int32_t lines = n / perLine + 1;
    const plat::COLORREF colour = plat::Rgb(textColour[2], textColour[1], textColour[0]);
    const char* rest = text;
    for (int32_t i = 0; i < lines; ++i) {
        char line[256] = {};
        int32_t used = 0;
        int32_t take = perLine;
        if (i >= layoutIndentFrom) {
            std::memset(line, ' ', size_t(indent));
            used = indent;
            take = perLine - indent;
        }
        const int32_t copied = int32_t(strnlen(rest, size_t(take)));
        std::memcpy(line + used, rest, size_t(copied));
        rest += copied;
        target.DrawText(x, y + i * (textHeight + 2), colour, font.get(), textHeight, line,
                        layoutSupersample != 0);
    }
    // The area of every line drawn, at its full width.
    RepaintSlotArea(
        index, plat::RECT{x - 2, y - 2, x + perLine * textHeight / 2 + 2, y + lines * (textHeight + 2) + 2});
}

// ---- labels of the screens and the backlog ------------------------------------------------

bool CVramManager::DrawStringToSurfaceEx(CSurface* surface, int32_t x, int32_t y, const char* text,
                                         bool supersampled, plat::RECT* outRect, int32_t height,
                                         uint32_t colour, int32_t spacing, int32_t extraHeight,
                                         int32_t bold) {
    if (!surface || !text || !outRect) return false;
    std::unique_ptr<plat::Font> font = MakeTextFont(height, bold);
    surface->DrawTextSpacedRGB(x, y, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), font.get(),
                               height, text, supersampled, spacing);
    // The callers' generous dirty area: twice the drawn width of unspaced text.
    const int64_t bytes = int64_t(std::strlen(text));
    *outRect = plat::RECT{x, y, int32_t(std::clamp<int64_t>(x + bytes * height, INT32_MIN, INT32_MAX)),
                          y + height + extraHeight};
    return true;
}

bool CVramManager::DrawStringToSurface(CSurface* surface, int32_t x, int32_t y, const char* text,
                                       bool supersampled, plat::RECT* outRect, int32_t height,
                                       uint32_t colour, int32_t bold) {
    return DrawStringToSurfaceEx(surface, x, y, text, supersampled, outRect, height, colour, 0, 0, bold);
}

bool CVramManager::DrawStringSpaced(CSurface* surface, int32_t x, int32_t y, const char* text,
                                    bool supersampled, plat::RECT* outRect, int32_t height, uint32_t colour,
                                    int32_t spacing, int32_t extraHeight) {
    return DrawStringToSurfaceEx(surface, x, y, text, supersampled, outRect, height, colour, spacing,
                                 extraHeight, textBold);
}
