#include "platform/gfx/Font.h"

#include <cstdio>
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
        factory = Factory();
    }
    if (factory) return factory(spec);
    return CreateFreeTypeFont(spec);
}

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
    int64_t penX = x;
    ForEachChar(text, len, [&](char32_t ch) {
        const Glyph& g = font.GetGlyph(ch);
        for (int32_t gy = 0; gy < g.height; ++gy) {
            const int64_t py = int64_t(y) + g.top + gy;
            if (py < bounds.top || py >= bounds.bottom) continue;
            const uint8_t* cov = g.coverage.data() + size_t(gy) * size_t(g.width);
            for (int32_t gx = 0; gx < g.width; ++gx) {
                if (!cov[gx]) continue;
                const int64_t px = penX + g.left + gx;
                if (px < bounds.left || px >= bounds.right) continue;
                if (clip && !clip->Contains(int32_t(px), int32_t(py))) continue;
                dst.SetPixelValue(int32_t(px), int32_t(py), value);
            }
        }
        penX += g.advance;
    });
    return int32_t(penX - x);
}

SIZE GetTextExtent(Font& font, const char* text, int len) {
    SIZE size{0, font.CellHeight()};
    ForEachChar(text, len, [&](char32_t ch) { size.cx += font.GetGlyph(ch).advance; });
    return size;
}

}  // namespace plat
