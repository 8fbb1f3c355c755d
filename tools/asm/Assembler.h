// The scenario assembler: a readable text form (docs/asm.md) into a compiled
// scenario file. Tests of every part of the engine use it to build their fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tlasm {

struct Result {
    bool ok = false;
    std::vector<uint8_t> bytes;  // the scenario file
    std::string error;           // "line N: what is wrong" when !ok
};

Result Assemble(std::string_view source);

// For fixtures: the file, or std::runtime_error with the assembler's message.
std::vector<uint8_t> AssembleOrThrow(std::string_view source);

}  // namespace tlasm
