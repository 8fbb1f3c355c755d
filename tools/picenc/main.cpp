// tlpicenc: turns a PNG into one of the engine's picture formats.
// Usage and syntax: docs/picenc.md.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/picenc/PicEnc.h"

using namespace picenc;

namespace {

// Returns 2 so that a caller can end with "return Usage()"; main keeps 1 for failures in reading,
// encoding or writing.
int Usage() {
    std::fprintf(stderr,
                 "usage: tlpicenc 256g [--bottom-up] IN.png OUT\n"
                 "       tlpicenc full IN.png OUT\n"
                 "       tlpicenc rle32 [--alpha] [--cell dx,dy,sx,sy,w,h]... IN.png OUT\n"
                 "       tlpicenc gad --defs DEFS.txt [--sheet 256g|full] IN.png OUT\n"
                 "       tlpicenc rule IN.png OUT.bmp\n"
                 "       tlpicenc cur [--hot X,Y] [--mono] IN.png OUT.CUR\n"
                 "       tlpicenc ani --frames N [--rate JIFFIES] [--hot X,Y] IN.png OUT.ANI\n");
    return 2;
}

// All six numbers must convert, or the cell stays untouched and main prints the usage:
// "0,0,8,8,16" gives five and is refused.
bool ParseCell(const char* text, Cell& cell) {
    int v[6];
    if (std::sscanf(text, "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return false;
    cell = Cell{int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4]), int16_t(v[5])};
    return true;
}

// "def X Y W H [capture]" starts a definition, "frame SX SY MS [random]" adds a
// frame to it; '#' starts a comment.
bool ParseDefs(const std::string& path, std::vector<GadDefinition>& defs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Cut before the words are split, so a flag behind '#' does not count: "frame 0 0 100 #
        // random" gives a frame with random false. A line holding only a comment becomes empty and
        // is skipped below.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word, flag;
        if (!(words >> word)) continue;
        if (word == "def") {
            GadDefinition d;
            if (!(words >> d.x >> d.y >> d.width >> d.height)) break;
            // The trailing word is optional, and a word other than "capture" leaves the flag
            // false.
            if (words >> flag) d.capture = flag == "capture";
            defs.push_back(d);
        } else if (word == "frame" && !defs.empty()) {
            GadFrame f;
            if (!(words >> f.sx >> f.sy >> f.duration)) break;
            if (words >> flag) f.random = flag == "random";
            // A frame joins the latest definition, so the order of the lines decides which
            // animation it belongs to.
            defs.back().frames.push_back(f);
        } else {
            // A frame line ahead of the first def also ends here, as there is no definition to
            // hold it.
            error = path + ":" + std::to_string(lineNo) + ": expected def or frame";
            return false;
        }
        if (words.fail() && !words.eof()) {
            error = path + ":" + std::to_string(lineNo) + ": bad numbers";
            return false;
        }
    }
    if (!in.eof()) {
        error = path + ": bad numbers";
        return false;
    }
    return true;
}

// Serves both the 256g command and the gad sheet. Quantising has to come first because it fills
// the palette and the indices that the encoder takes; when it fails, out is left as it was.
bool Make256G(const Image& image, bool bottomUp, Bytes& out, std::string& error) {
    Palette8 palette;
    Bytes indices;
    if (!Quantize256(image, palette, indices)) {
        error = "more than 256 colours";
        return false;
    }
    out = Encode256G(image.width, image.height, palette, indices, bottomUp);
    return true;
}

}  // namespace

// Options may stand before, between or after the two files. They are parsed without regard to the
// kind, and each kind then reads only those it uses, so --alpha with "full" is accepted and has no
// effect.
int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string kind = argv[1];
    std::vector<std::string> files;
    Rle32Options rle;
    bool bottomUp = false;
    std::string defsPath, sheetKind = "full";
    int hotX = 0, hotY = 0, frameCount = 0, rate = 10;
    bool mono = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--alpha") {
            rle.alpha = true;
        } else if (arg == "--bottom-up") {
            bottomUp = true;
        } else if (arg == "--cell" && i + 1 < argc) {
            Cell cell;
            if (!ParseCell(argv[++i], cell)) return Usage();
            rle.cells.push_back(cell);
        } else if (arg == "--defs" && i + 1 < argc) {
            defsPath = argv[++i];
        } else if (arg == "--sheet" && i + 1 < argc) {
            sheetKind = argv[++i];
        } else if (arg == "--hot" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d", &hotX, &hotY) != 2 || hotX < 0 || hotY < 0) return Usage();
        } else if (arg == "--frames" && i + 1 < argc) {
            // Text that is not a number becomes 0 here, which the ani branch refuses along with
            // negative counts.
            frameCount = std::atoi(argv[++i]);
        } else if (arg == "--rate" && i + 1 < argc) {
            rate = std::atoi(argv[++i]);
        } else if (arg == "--mono") {
            mono = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // An option that needs a value but comes last also ends here, because its own branch
            // requires a following argument. File names therefore cannot begin with '-'.
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return Usage();
    Image image;
    std::string error;
    if (!ReadPng(files[0], image, error)) {
        std::fprintf(stderr, "tlpicenc: %s\n", error.c_str());
        return 1;
    }
    Bytes out;
    bool ok = true;
    if (kind == "256g") {
        ok = Make256G(image, bottomUp, out, error);
    } else if (kind == "full") {
        out = EncodeFull(image);
    } else if (kind == "rle32") {
        if (image.width > 32767 || image.height > 32767) return Usage();
        out = EncodeRle32(image, rle);
    } else if (kind == "gad") {
        std::vector<GadDefinition> defs;
        Bytes sheet;
        // Without --defs, ok turns false while error is still empty; the message is filled in at
        // the end of this branch.
        ok = !defsPath.empty() && ParseDefs(defsPath, defs, error);
        if (ok && sheetKind == "256g") {
            // The sheet is encoded with bottomUp false, whatever --bottom-up says.
            ok = Make256G(image, false, sheet, error);
        } else if (ok) {
            sheet = EncodeFull(image);
        }
        if (ok) out = EncodeGad(defs, sheet);
        if (defsPath.empty()) error = "gad needs --defs";
    } else if (kind == "rule") {
        Bytes grey(size_t(image.width) * size_t(image.height));
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                // The bytes are blue, green, red, and the weights 29 + 150 + 77 add up to 256, so
                // the shift by 8 keeps the result in 0..255: white gives 255, pure red 255 * 77 >>
                // 8 = 76. Alpha plays no part.
                grey[size_t(y) * size_t(image.width) + size_t(x)] =
                    uint8_t((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
            }
        }
        out = EncodeRuleBmp(image.width, image.height, grey);
    } else if (kind == "cur") {
        if (image.width > 256 || image.height > 256) return Usage();
        out = mono ? EncodeCurMono(image, uint16_t(hotX), uint16_t(hotY))
                   : EncodeCur(image, uint16_t(hotX), uint16_t(hotY));
    } else if (kind == "ani") {
        // The frames stand side by side in the picture.
        if (frameCount <= 0 || image.width % frameCount != 0 || rate <= 0) return Usage();
        // The division is exact after the check above: a picture 128 wide with 4 frames gives
        // cells of 32. The 256 limit below applies to one cell, so the whole strip may be wider.
        const int32_t w = image.width / frameCount;
        if (w > 256 || image.height > 256) return Usage();
        std::vector<Bytes> frames;
        for (int f = 0; f < frameCount; ++f) {
            Image cell(w, image.height);
            // Copied row by row because a row of the strip runs through all frames; with w = 32,
            // frame 1 starts at x = 32 of each row.
            for (int32_t y = 0; y < image.height; ++y)
                std::memcpy(cell.At(0, y), image.At(f * w, y), size_t(w) * 4);
            frames.push_back(EncodeCur(cell, uint16_t(hotX), uint16_t(hotY)));
        }
        // With no steps given, the frames play in turn for rate jiffies each; the default 10 is a
        // sixth of a second.
        out = EncodeAni(frames, {}, uint32_t(rate));
    } else {
        return Usage();
    }
    // Encoding failures leave before the output is opened, so an existing file at that path is
    // kept.
    if (!ok) {
        std::fprintf(stderr, "tlpicenc: %s\n", error.c_str());
        return 1;
    }
    if (!WriteFile(files[1], out)) {
        std::fprintf(stderr, "tlpicenc: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
