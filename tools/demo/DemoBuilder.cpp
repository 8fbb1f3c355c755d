/*
 * Builds the complete demo game into one output folder: scenarios are assembled, sounds, CD image
 * and movies are made, pictures are drawn, and the entries are packed into six archives. Entries
 * are gathered in one list per archive, and several art modules add to the same lists, so every
 * addition must come before the final return, which moves the lists away. The first failing step
 * ends the build with its reason in error, and nothing here removes output already written.
 */
#include "tools/demo/DemoBuilder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/asm/Assembler.h"
#include "tools/demo/BacklogArt.h"
#include "tools/demo/DemoArt.h"
#include "tools/demo/DemoCd.h"
#include "tools/demo/DemoMovie.h"
#include "tools/demo/DemoSound.h"
#include "tools/demo/MapScene.h"
#include "tools/demo/OptionsArt.h"
#include "tools/demo/SlotScreenArt.h"
#include "tools/demo/TitleMenuArt.h"
#include "tools/pack/Packer.h"

namespace tldemo {
namespace {

namespace fs = std::filesystem;

// Each scenario source becomes the entry named by its base name in capitals.
bool AssembleScenarios(const fs::path& folder, std::vector<tlpack::PackEntry>& out, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> sources;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception,
    // and the check below reports it. The extension must match in lower case.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".tls") sources.push_back(e.path());
    if (ec || sources.empty()) {
        error = "no scenario sources (*.tls) in " + folder.string();
        return false;
    }
    // Directory order is unspecified; sorting fixes the order of the entries and which faulty
    // source is reported first.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& path : sources) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        tlasm::Result r = tlasm::Assemble(text.str());
        if (!r.ok) {
            error = path.string() + ": " + r.error;
            return false;
        }
        std::string name = path.stem().string();
        // The cast matters: std::toupper is undefined for the negative values a plain char may
        // hold. A source "start.tls" becomes "START".
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        out.push_back({name, std::move(r.bytes)});
    }
    return true;
}

// Takes the entries by value so that callers can move their lists in. A packing error gets the
// archive's path in front, while an error from WriteFile is passed on unchanged.
bool WriteArchive(const fs::path& path, std::vector<tlpack::PackEntry> entries, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!tlpack::BuildArchive(std::move(entries), tlpack::ArchiveForm::kSized, bytes, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return tlpack::WriteFile(path.string(), bytes, error);
}

}  // namespace

bool BuildGame(const std::string& sourceDir, const std::string& outDir, std::string& error) {
    std::error_code ec;
    // An existing folder is no error here. It has to be in place before the sound, CD and movie
    // steps, which are all given this path.
    fs::create_directories(outDir, ec);
    if (ec) {
        error = "cannot make " + outDir + ": " + ec.message();
        return false;
    }
    std::vector<tlpack::PackEntry> scenarios;
    // Runs ahead of the media steps, so a scenario error stops the build with nothing but the
    // folder made.
    if (!AssembleScenarios(fs::path(sourceDir) / "scenario", scenarios, error)) return false;
    SoundKinds sounds;
    if (!MakeSounds(outDir, sounds, error)) return false;
    if (!MakeCdImage(outDir, error)) return false;
    if (!MakeMovies(outDir, error)) return false;
    sounds.data.push_back(RuleMask());
    std::vector<tlpack::PackEntry> pictures = DrawPictures();
    for (tlpack::PackEntry& entry : DrawSlotScreenPictures()) pictures.push_back(std::move(entry));
    for (tlpack::PackEntry& entry : DrawTitleMenuPictures()) pictures.push_back(std::move(entry));
    // Gets two lists because the map scene deals with both the pictures and the data archive.
    AddMapScene(pictures, sounds.data);
    for (tlpack::PackEntry& entry : DrawBacklogPictures()) pictures.push_back(std::move(entry));
    for (tlpack::PackEntry& entry : DrawOptionsPictures()) pictures.push_back(std::move(entry));
    for (tlpack::PackEntry& entry : MakeLineVoices()) sounds.voice.push_back(std::move(entry));
    const fs::path out(outDir);
    // The && chain stops at the first archive that fails, so the later ones are not written. The
    // lists are moved from and must not be used afterwards.
    return WriteArchive(out / "ISF", std::move(scenarios), error) &&
           WriteArchive(out / "GGD", std::move(pictures), error) &&
           WriteArchive(out / "SE", std::move(sounds.se), error) &&
           WriteArchive(out / "VOICE", std::move(sounds.voice), error) &&
           WriteArchive(out / "WMSC", std::move(sounds.music), error) &&
           WriteArchive(out / "DATA", std::move(sounds.data), error);
}

}  // namespace tldemo
