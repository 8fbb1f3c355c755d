// tldis: a scenario file back into the assembler's text form (docs/asm.md).
//   tldis SCENARIO [-o OUTPUT] [--xor N]
//   tldis --game GAME_FOLDER NAME [-o OUTPUT] [--xor N]   (entry NAME of the folder's ISF)
// Without -o the text goes to standard output.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "io/PackFile.h"
#include "tools/dis/Disassembler.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tldis SCENARIO [-o OUTPUT] [--xor N]\n"
                 "       tldis --game GAME_FOLDER NAME [-o OUTPUT] [--xor N]\n");
    return 2;
}

// Reads the whole entry or fails: a short read returns false too, and the bytes may then be partly
// filled, so the caller must not use them.
bool ReadEntry(const std::string& folder, const std::string& name, std::vector<uint8_t>& bytes) {
    CPackFile pack(folder, "ISF");
    if (!pack.IsUsable() || !pack.Open(name.c_str(), 1)) return false;
    const int64_t length = pack.GetLength();
    if (length < 0) return false;
    bytes.resize(static_cast<size_t>(length));
    const bool whole = pack.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    pack.Close();
    return whole;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output;
    std::string game;
    tldis::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails these tests, falls through to the dash
        // check and ends in the usage text.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--game" && i + 1 < argc) {
            game = argv[++i];
        } else if (arg == "--xor" && i + 1 < argc) {
            char* end = nullptr;
            // Base 0 accepts decimal, hex and octal: 0x1F gives 31 and 010 gives 8. Trailing
            // letters or a value above 255 end in the usage text.
            const long key = std::strtol(argv[++i], &end, 0);
            if (*end != '\0' || key < 0 || key > 255) return Usage();
            options.xorKey = static_cast<uint8_t>(key);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            inputs.push_back(arg);
        }
    }
    // The one input is an entry name with --game and a file path without it.
    if (inputs.size() != 1) return Usage();

    std::vector<uint8_t> file;
    if (!game.empty()) {
        if (!ReadEntry(game, inputs[0], file)) {
            std::fprintf(stderr, "tldis: no scenario %s in %s/ISF\n", inputs[0].c_str(), game.c_str());
            return 1;
        }
    } else {
        std::error_code error;
        std::ifstream in(inputs[0], std::ios::binary);
        // The check for a regular file turns away folders, which some platforms let a stream open.
        // With the error code it reports failure by returning false instead of throwing.
        if (!std::filesystem::is_regular_file(inputs[0], error) || !in) {
            std::fprintf(stderr, "tldis: cannot read %s\n", inputs[0].c_str());
            return 1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const tldis::Result result = tldis::Disassemble(file, options);
    if (output.empty()) {
        std::cout << result.text;
        // Flushed before the test, so that a failed write reaches the exit code.
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << result.text;
    // Closing writes out what is still buffered, so the test must come after it to notice a full
    // disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "tldis: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
