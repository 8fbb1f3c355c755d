// tldemo SOURCE_DIR OUT_DIR: builds the demo game folder from the demo sources.
// tldemo --confirm-pictures FOLDER: writes only the confirmation screen's pictures,
// as files, into FOLDER (a minimal test game's picture folder).
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/demo/ConfirmArt.h"
#include "tools/demo/DemoBuilder.h"

namespace {

int WriteConfirmPictures(const std::string& folder) {
    for (const tlpack::PackEntry& entry : tldemo::DrawConfirmPictures()) {
        const std::string path = folder + "/" + entry.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(entry.data.data()), std::streamsize(entry.data.size()));
        if (!out) {
            std::fprintf(stderr, "tldemo: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--confirm-pictures") return WriteConfirmPictures(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tldemo SOURCE_DIR OUT_DIR\n       tldemo --confirm-pictures FOLDER\n");
        return 2;
    }
    std::string error;
    if (!tldemo::BuildGame(argv[1], argv[2], error)) {
        std::fprintf(stderr, "tldemo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
