// The scenario disassembler: a compiled scenario file back into the assembler's
// text form (docs/asm.md) — header settings, labels, every instruction by the opcode
// table, message text as markup — such that tlasm makes the same file from it, byte
// for byte. Whatever cannot be written so is written as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "script/ScenarioFormat.h"

namespace tldis {

struct Options {
    // The key the code is XOR-ed with; the engine's scramble byte unless told otherwise.
    uint8_t xorKey = scenario::kScrambleByte;
};

struct Result {
    std::string text;
    size_t instructions = 0;  // instructions written as one line each
    // Instructions whose operands did not follow their row's form, written as
    // `OP 0xNN, x:[...]`; message texts written as data instead of markup; stretches
    // of code written as `.bytes` (cut or broken instructions).
    size_t undecoded = 0;
    size_t rawTexts = 0;
    size_t rawStretches = 0;
};

Result Disassemble(std::span<const uint8_t> file, const Options& options = {});

}  // namespace tldis
