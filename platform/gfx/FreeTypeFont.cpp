#include "platform/gfx/FreeTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "platform/TextCodec.h"

namespace plat {
namespace {

// Slant of the synthetic italic, as a 16.16 shear (about 12 degrees).
constexpr FT_Fixed kItalicShear = 0x0366A;
// Cell height used when a font is asked for with height 0.
constexpr int32_t kDefaultCellHeight = 16;

struct SizedGlyphs {
    int32_t cellHeight = 0;
    int32_t ascent = 0;
    int32_t halfAdvance = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
};

// FreeType faces and the glyphs rendered from them, shared by every font: the game
// makes and deletes a font for each text it draws, the glyphs must outlive that.
class FontLibrary {
public:
    static FontLibrary& Get() {
        static FontLibrary library;
        return library;
    }

    std::mutex mutex;

    // Fontconfig's set-up (reading its configuration and caches) on a thread of
    // its own; the first face looked up waits for it.
    void StartFontconfig() {
        std::lock_guard<std::mutex> lock(mutex);
        if (fontconfigStarted_ || starter_.joinable()) return;
        starter_ = std::thread([this] { starterResult_ = FcInit() != FcFalse; });
    }

    FT_Face FaceFor(const FontSpec& spec) {
        const std::string utf8Name = Cp932ToUtf8(spec.faceName);
        const auto key = std::make_tuple(utf8Name, spec.charSet, spec.pitchAndFamily);
        auto it = resolved_.find(key);
        if (it == resolved_.end()) it = resolved_.emplace(key, Resolve(utf8Name, spec)).first;
        const auto& [path, index] = it->second;
        if (path.empty()) return nullptr;
        auto face = faces_.find(it->second);
        if (face != faces_.end()) return face->second;
        FT_Face loaded = nullptr;
        if (!library_ || FT_New_Face(library_, path.c_str(), index, &loaded) != 0) loaded = nullptr;
        faces_.emplace(it->second, loaded);
        return loaded;
    }

    SizedGlyphs& GlyphsFor(FT_Face face, int32_t height, int32_t width, bool bold, bool italic) {
        auto& sized = sizes_[std::make_tuple(face, height, width, bold, italic)];
        if (sized.cellHeight == 0) Measure(face, height, width, sized);
        return sized;
    }

    static void Measure(FT_Face face, int32_t height, int32_t width, SizedGlyphs& out);

private:
    FontLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FontLibrary() {
        JoinStarter();
        for (auto& [key, face] : faces_)
            if (face) FT_Done_Face(face);
        if (library_) FT_Done_FreeType(library_);
        // Fontconfig keeps its configuration and caches until told to let go.
        if (fontconfigStarted_) FcFini();
    }

    static std::pair<std::string, int> Match(const std::string& family, bool japanese, bool mono) {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return {};
        if (!family.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return {};
        std::pair<std::string, int> found;
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* charset = nullptr;
        // A Japanese request must get a face that really has kana and kanji.
        const bool covers =
            !japanese || (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                          FcCharSetHasChar(charset, 0x3042) && FcCharSetHasChar(charset, 0x6F22));
        if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            found = {reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
        return found;
    }

    // Under `mutex` (or at the end).
    void JoinStarter() {
        if (!starter_.joinable()) return;
        starter_.join();
        fontconfigStarted_ = starterResult_;
    }
    bool EnsureFontconfig() {
        JoinStarter();
        if (!fontconfigStarted_) fontconfigStarted_ = FcInit() != FcFalse;
        return fontconfigStarted_;
    }

    std::pair<std::string, int> Resolve(const std::string& family, const FontSpec& spec) {
        if (!EnsureFontconfig()) return {};
        const bool japanese = spec.charSet == SHIFTJIS_CHARSET;
        const bool mono = (spec.pitchAndFamily & 3) == FIXED_PITCH;
        auto found = Match(family, japanese, mono);
        if (found.first.empty()) found = Match(mono ? "monospace" : "sans-serif", japanese, mono);
        return found;
    }

    FT_Library library_ = nullptr;
    bool fontconfigStarted_ = false;
    std::thread starter_;
    bool starterResult_ = false;  // written by starter_ alone, read after joining it
    std::map<std::tuple<std::string, uint8_t, uint8_t>, std::pair<std::string, int>> resolved_;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
    std::map<std::tuple<FT_Face, int32_t, int32_t, bool, bool>, SizedGlyphs> sizes_;
};

void FontLibrary::Measure(FT_Face face, int32_t height, int32_t width, SizedGlyphs& out) {
    // Windows sizes a positive height as the cell (ascent + descent of the OS/2
    // "win" metrics) and a negative one as the em.
    int64_t ascUnits = face->ascender, descUnits = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascUnits = os2->usWinAscent;
        descUnits = os2->usWinDescent;
    }
    const double upem = face->units_per_EM ? face->units_per_EM : 1000.0;
    const double cellUnits = double(std::max<int64_t>(ascUnits + descUnits, 1));
    if (height == 0) height = kDefaultCellHeight;
    const double ppem = height > 0 ? height * upem / cellUnits : -double(height);
    const double cell = height > 0 ? double(height) : ppem * cellUnits / upem;
    out.cellHeight = std::max(1, int32_t(std::lround(cell)));
    out.ascent = int32_t(std::lround(cell * double(ascUnits) / cellUnits));
    const FT_F26Dot6 yChar = std::max<FT_F26Dot6>(64, FT_F26Dot6(std::lround(ppem * 64)));
    // A given width is the advance of a half-width character, an em of twice it.
    const FT_F26Dot6 xChar = width > 0 ? FT_F26Dot6(width) * 128 : yChar;
    FT_Set_Char_Size(face, xChar, yChar, 72, 72);
    out.halfAdvance = int32_t(std::lround(double(xChar) / 128.0));
}

class FreeTypeFont final : public Font {
public:
    FreeTypeFont(const FontSpec& spec, FT_Face face, SizedGlyphs& glyphs)
        : spec_(spec), face_(face), glyphs_(glyphs) {}

    const FontSpec& Spec() const override { return spec_; }
    int32_t CellHeight() const override { return glyphs_.cellHeight; }

    const Glyph& GetGlyph(char32_t ch) override {
        FontLibrary& library = FontLibrary::Get();
        std::lock_guard<std::mutex> lock(library.mutex);
        auto it = glyphs_.glyphs.find(ch);
        if (it != glyphs_.glyphs.end()) return it->second;
        return glyphs_.glyphs.emplace(ch, Render(ch)).first->second;
    }

private:
    bool Bold() const { return spec_.weight >= FW_BOLD; }

    Glyph Render(char32_t ch) {
        Glyph glyph;
        glyph.advance =
            ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F) ? glyphs_.halfAdvance : 2 * glyphs_.halfAdvance;
        // The face is shared by every size: measuring again sets this font's size on it.
        SizedGlyphs scratch;
        FontLibrary::Measure(face_, spec_.height, spec_.width, scratch);
        const FT_UInt index = ch ? FT_Get_Char_Index(face_, FT_ULong(ch)) : 0;
        if (index == 0) return glyph;
        FT_Matrix shear{0x10000, spec_.italic ? kItalicShear : 0, 0, 0x10000};
        FT_Set_Transform(face_, &shear, nullptr);
        const bool loaded = FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0;
        FT_Set_Transform(face_, nullptr, nullptr);
        if (!loaded) return glyph;
        FT_GlyphSlot slot = face_->glyph;
        if (Bold()) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
        const FT_Bitmap& bm = slot->bitmap;
        glyph.advance = int32_t((slot->advance.x + 32) >> 6);
        glyph.left = slot->bitmap_left;
        glyph.top = glyphs_.ascent - slot->bitmap_top;
        glyph.Resize(int32_t(bm.width), int32_t(bm.rows));
        // FreeType's rows are already bits, leftmost pixel in the top bit; only the
        // bits past the width are cleared, whatever the renderer left there.
        const size_t rowBytes = size_t(glyph.width + 7) / 8;
        const uint8_t lastByteMask = uint8_t(0xFF00 >> (((glyph.width - 1) & 7) + 1));
        for (int32_t y = 0; y < glyph.height && rowBytes > 0; ++y) {
            uint8_t* to = glyph.bits.data() + size_t(y) * size_t(glyph.pitch);
            std::memcpy(to, bm.buffer + int64_t(y) * bm.pitch, rowBytes);
            to[rowBytes - 1] &= lastByteMask;
        }
        return glyph;
    }

    FontSpec spec_;
    FT_Face face_;
    SizedGlyphs& glyphs_;
};

}  // namespace

void StartFreeTypeFontLookup() { FontLibrary::Get().StartFontconfig(); }

std::unique_ptr<Font> CreateFreeTypeFont(const FontSpec& spec) {
    FontLibrary& library = FontLibrary::Get();
    std::lock_guard<std::mutex> lock(library.mutex);
    FT_Face face = library.FaceFor(spec);
    if (!face) return nullptr;
    SizedGlyphs& glyphs =
        library.GlyphsFor(face, spec.height, spec.width, spec.weight >= FW_BOLD, spec.italic);
    return std::make_unique<FreeTypeFont>(spec, face, glyphs);
}

}  // namespace plat
