// tlpack: makes an archive of a data kind from a folder or a list of files.
//   tlpack [--headerless] -o ARCHIVE FOLDER
//   tlpack [--headerless] -o ARCHIVE FILE...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pack/Packer.h"

// Returns 2 so that main can pass it on as the exit status; a failed run gives 1 instead.
static int Usage() {
    std::fprintf(stderr,
                 "usage: tlpack [--headerless] -o ARCHIVE FOLDER\n"
                 "       tlpack [--headerless] -o ARCHIVE FILE...\n");
    return 2;
}

int main(int argc, char** argv) {
    tlpack::ArchiveForm form = tlpack::ArchiveForm::kSized;
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--headerless") {
            form = tlpack::ArchiveForm::kHeaderless;
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            return Usage();
        } else {
            inputs.push_back(arg);
        }
    }
    if (output.empty() || inputs.empty()) return Usage();

    std::string error;
    std::vector<tlpack::PackEntry> entries;
    // A lone directory stands for the files in it; otherwise the inputs are taken as a list of
    // files, in the order given.
    bool read = (inputs.size() == 1 && std::filesystem::is_directory(inputs[0]))
                    ? tlpack::ReadFolder(inputs[0], entries, error)
                    : tlpack::ReadFiles(inputs, entries, error);
    std::vector<uint8_t> archive;
    // Stops at the first step that fails, so `error` holds that step's reason. The archive is
    // complete in memory before the output is opened, so refused input leaves an existing file as
    // it was.
    if (!read || !tlpack::BuildArchive(std::move(entries), form, archive, error) ||
        !tlpack::WriteFile(output, archive, error)) {
        std::fprintf(stderr, "tlpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
