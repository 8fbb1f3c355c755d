// tlasm: assembles a scenario source (docs/asm.md) into a scenario file.
//   tlasm SOURCE -o OUTPUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/asm/Assembler.h"

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty()) {
            input = arg;
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: tlasm SOURCE -o OUTPUT\n");
        return 2;
    }
    // A folder opens as a stream that reads nothing: it must not assemble as an empty source.
    std::error_code error;
    std::ifstream in(input, std::ios::binary);
    if (!std::filesystem::is_regular_file(input, error) || !in) {
        std::fprintf(stderr, "tlasm: cannot read %s\n", input.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const tlasm::Result result = tlasm::Assemble(text.str());
    if (!result.ok) {
        std::fprintf(stderr, "%s:%s\n", input.c_str(),
                     result.error.c_str() + 4);  // "line N: ..." -> ":N: ..."
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()),
              static_cast<std::streamsize>(result.bytes.size()));
    if (!out) {
        std::fprintf(stderr, "tlasm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
