// tlfuzz_seeds OUT: writes a starting corpus for every fuzz target into OUT/<target>/,
// made with our own encoders (archives, pictures, scenarios, text streams, sounds).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/SystemDataFile.h"
#include "tools/asm/Assembler.h"
#include "tools/asm/TextCompiler.h"
#include "tools/demo/DemoSound.h"
#include "tools/pack/Packer.h"
#include "tools/picenc/PicEnc.h"
#include "tools/wave/Wave.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// One target's seed folder, made on construction. Files are named seed-0, seed-1 and so on, so a
// repeated run overwrites the seeds of the same number.
class Corpus {
public:
    Corpus(const fs::path& root, const std::string& target) : folder_(root / target) {
        fs::create_directories(folder_);
    }
    void Add(const Bytes& bytes) {
        const std::string path = (folder_ / ("seed-" + std::to_string(next_++))).string();
        // A failed write is reported and the run goes on; its number is used up all the same.
        if (!fuzzsupport::WriteBytes(path, bytes)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }

private:
    fs::path folder_;
    int next_ = 0;
};

// Puts the leading bytes a target's input starts with in front of the body.
Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& body) {
    Bytes out(head);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void PackSeeds(Corpus& corpus) {
    std::vector<tlpack::PackEntry> entries;
    // Sizes run 1, 8, 15, 22, 29, 36, and each entry is filled with its own index, so the entries
    // differ in both length and content.
    for (int i = 0; i < 6; ++i)
        entries.push_back({"E" + std::to_string(i) + ".DAT", Bytes(size_t(i) * 7 + 1, uint8_t(i))});
    for (auto form : {tlpack::ArchiveForm::kSized, tlpack::ArchiveForm::kHeaderless}) {
        Bytes archive;
        std::string error;
        if (!tlpack::BuildArchive(entries, form, archive, error)) continue;
        // The second byte matches the length of the name after it: 6 for "E3.DAT", and 2 for "E1"
        // in the seed below. A form that could not be built is skipped without a message.
        corpus.Add(Prefixed({0, 6, 'E', '3', '.', 'D', 'A', 'T'}, archive));
    }
    // This body is 40 equal bytes and does not come from BuildArchive.
    corpus.Add(Prefixed({1, 2, 'E', '1'}, Bytes(40, 0x5A)));
}

void SaveFileSeeds(Corpus& corpus) {
    const std::string path = fuzzsupport::ScratchFolder() + "/seed.SAV";
    {
        CSystemDataFile save;
        if (!save.Open(path.c_str())) return;
        // The two entries start 40 bytes apart, the first right behind the header; 160 of the 200
        // bytes added below lie from the second one on.
        save.directory[3].offset = CSystemDataFile::kHeaderSize;
        save.directory[CSystemDataFile::kReadFlagsEntry].offset = CSystemDataFile::kHeaderSize + 40;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    Bytes bytes(CSystemDataFile::kHeaderSize + 200, 0x11);
    // Cut to the bytes really read, then filled up with 0x11, so the seed has the same length
    // however short the file is and both offsets point inside it.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    bytes.resize(CSystemDataFile::kHeaderSize + 200, 0x11);
    corpus.Add(bytes);
}

void ImageSeeds(Corpus& corpus) {
    for (const Bytes& b : picenc::SamplePictures()) corpus.Add(b);
}

void SoundSeeds(Corpus& corpus) {
    std::vector<int16_t> mono(800);
    // A sine of about 25 cycles over the 800 samples; its peak of 8000 stays well inside 16 bits.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t(8000 * std::sin(double(i) * 0.2));
    const Bytes wave = tlwave::PcmWave(mono, 8000);
    // Added before the Ogg encoding is tried, so a failure there still leaves one sound seed.
    corpus.Add(wave);
    Bytes ogg;
    std::string error;
    if (tldemo::EncodeOgg(wave, fuzzsupport::ScratchFolder(), ogg, error))
        corpus.Add(ogg);
    else
        std::fprintf(stderr, "no Ogg seed: %s\n", error.c_str());
}

// Besides straight runs of commands, these cover labels used before they are defined (done,
// square, a, b) and a jump back to loop.
const char* const kScenarios[] = {
    R"(
        HLN 99
        HS 0, 0
        HS 1, 0
loop:   IF v0 >= 10 goto done
        JS square
        CALC 1, v1 + v2
        HINC 0
        JP loop
done:   LSBS "SUB"
        ED
square: CALC 2, v0 * v0
        RT
)",
    "ONJS 1, a, b\nHINC 2\nED\na: HS 1, 10\nRT\nb: HS 1, 20\nRT\n",
    "PM 0, text \"{name 1}Hello{wait}\\n{num 12 3}{page}\"\nPMP 0, text \"abc\"\nED\n",
    "MPM 0, 0, text \"{lines}\"\nMPM 0, 1, text \"line\"\nED\n",
    "GL 3, \"PICTURE\"\nCW 0, 10, 20, 30, 40, 1\nED\n",
};

// A source that no longer assembles costs only its own seed and leaves a message with the reason.
void ScenarioSeeds(Corpus& corpus) {
    for (const char* source : kScenarios) {
        const tlasm::Result r = tlasm::Assemble(source);
        if (r.ok)
            corpus.Add(r.bytes);
        else
            std::fprintf(stderr, "scenario seed not assembled: %s\n", r.error.c_str());
    }
}

const char* const kTexts[] = {
    "{name 1}「今日は、いい天気ですね。」{wait}\n{voice AKI_0012}",
    "残りは{num 12 3}個です。{wait}{page}",
    "{lines}{wait}",
    "plain line",
};

// Three kinds times four texts give 12 source seeds, each led by its kind byte. The source is
// added before compiling, so texts the compiler rejects for a kind still serve as input for the
// text target; the stream target gets only those that compiled.
void TextSeeds(Corpus& streams, Corpus& texts) {
    for (uint8_t kind = 0; kind < 3; ++kind) {
        for (const char* text : kTexts) {
            const std::string source(text);
            texts.Add(Prefixed({kind}, Bytes(source.begin(), source.end())));
            const tlasm::CompiledText compiled =
                tlasm::CompileText(source, static_cast<textstream::StreamKind>(kind));
            if (compiled.ok) streams.Add(Prefixed({kind}, compiled.bytes));
        }
    }
}

}  // namespace

// The corpora are constructed before any seed is made, so each target has its folder even if its
// seeds fail. Seeds that are skipped do not change the exit code: 0 means the run reached its end,
// 2 a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tlfuzz_seeds OUT\n");
        return 2;
    }
    const fs::path root = argv[1];
    Corpus pack(root, "fuzz_pack"), save(root, "fuzz_savefile"), image(root, "fuzz_image"),
        sound(root, "fuzz_sound"), scenario(root, "fuzz_scenario"), stream(root, "fuzz_textstream"),
        text(root, "fuzz_textcompile");
    PackSeeds(pack);
    SaveFileSeeds(save);
    ImageSeeds(image);
    SoundSeeds(sound);
    ScenarioSeeds(scenario);
    TextSeeds(stream, text);
    return 0;
}
