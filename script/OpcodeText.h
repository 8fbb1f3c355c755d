// One instruction as the assembler reads it (docs/asm.md): the operands decoded by
// the opcode table's forms and written in the assembler's syntax. The disassembler
// builds its lines from it, and the opcode trace (TALELOOM_TRACE=ops) prints each
// instruction with it as the interpreter runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "textwnd/TextStream.h"

namespace opcode {

// The opcode and length bytes at the start of an instruction.
struct InstructionHeader {
    uint8_t op = 0;
    uint32_t length = 0;      // L, the header included
    uint32_t headerSize = 0;  // 2, or 3 for the two-byte length
};

// False when the header is cut short by `available` or L is shorter than the header.
bool ReadHeader(const uint8_t* code, size_t available, InstructionHeader& out);

struct FormatOptions {
    // The name of label n; without one, labels are written `@n`.
    std::function<std::string(uint16_t)> labelName;
    // PM, PMP and MPM text as readable `text "..."`; otherwise as inline data.
    bool messageText = true;
};

// "MNEMONIC operands", or "OP 0xNN, typed operands" for an opcode without mnemonic
// (or without a row). False when the operands do not follow the row's form.
bool FormatInstruction(uint8_t op, std::span<const uint8_t> operands, const FormatOptions& options,
                       std::string& out);
// "OP 0xNN" with the operands as inline data: any instruction can be written so.
std::string FormatRaw(uint8_t op, std::span<const uint8_t> operands);

// The pieces, in the assembler's syntax.
std::string FormatValue(uint32_t word);                  // 12, v5, ?10, ?v5, word(0x...)
std::string QuoteString(std::string_view cp932);         // "..." in UTF-8, \xNN where needed
std::string FormatHex(std::span<const uint8_t> bytes);   // [01 02 ff]
std::string FormatData(std::span<const uint8_t> bytes);  // strings and [hex], concatenated
// A compiled text stream as message markup (the contents of `text "..."`, unquoted);
// false when the stream holds something the markup cannot say.
bool FormatTextStream(std::span<const uint8_t> stream, textstream::StreamKind kind, std::string& markup);

// The opcode trace: TALELOOM_TRACE holds "ops" (alone or in a comma-separated list).
// Read once at start-up, so the interpreter pays one test of a constant per instruction.
extern const bool g_traceOps;
// One line on stderr: scenario, pc, the instruction as the assembler reads it.
void TraceInstruction(std::string_view scenario, uint32_t pc, const uint8_t* code, size_t codeSize);

}  // namespace opcode
