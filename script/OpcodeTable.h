// The one opcode table: a row per opcode with its number, mnemonic, operand form and
// handler. The interpreter dispatches through it, the assembler and the disassembler
// take the mnemonics and operand forms from it, and the opcode trace names what runs
// with it. Adding an opcode is one row here and its handler in CScriptVM.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "script/ScriptVM.h"

// How a row's operands are laid out. Plain rows spell them out in their form string;
// the others have a structure of their own that the assembler and the disassembler
// both know by this kind.
enum class OperandKind : uint8_t {
    Plain,      // the letters of the form string
    OnJump,     // ONJP, ONJS: V, a B count, that many W labels
    Calc,       // CALC: W, then {B operator, V}..., 0xFF
    If,         // IF: {V, B comparison, V, B connector}..., then a W label or a W V pair
    Pattern,    // SP: B, then {W first, W count, mask bytes}..., 0xFF; or raw bytes
    Voc,        // VOC: V, a W count, that many lines
    Ext,        // EXT: a B sub-operation, then its operands
    Gp,         // GP: B mode, V x 8, the extra values of the mode
    Gpi,        // GPI: as GP with the parameter modes only, then V V
    Gpo,        // GPO: as GP with the parameter modes only
    Message,    // PM, PMP: B window, the compiled text stream and one pad byte
    MultiLine,  // MPM: B window, B mode, the compiled text stream
};

// One opcode. Form letters of Plain rows: B W D (numbers), V (value word), L (label
// number, a W), N T S Z (strings up to a NUL), X (inline data: the rest); "V*8"
// repeats a letter, a trailing "T*" takes as many as there are.
struct OpcodeRow {
    uint8_t op;
    const char* mnemonic;  // null: the opcode has none and is written `OP 0xNN`
    const char* form;
    OperandKind kind;
    CScriptVM::Handler handler;  // null: the instruction is ended and skipped by its length
};

class OpcodeTable {
public:
    // Every row, in opcode order; opcodes without a row have no handler either.
    static std::span<const OpcodeRow> Rows();
    static const OpcodeRow* Find(uint8_t op);
    static const OpcodeRow* Find(std::string_view mnemonic);

private:
    static const OpcodeRow kRows[];
    static const size_t kRowCount;
};

namespace opcode {

// Extra values after the eight of GP (gp true), GPI and GPO: two for modes 15..18,
// four for 28 and 29, and one for GP's modes 20 and 21.
int TransitionExtras(int mode, bool gp);

// One letter of a form string with its count: "V*8" is V eight times; a trailing
// "T*" (`rest`) takes as many as the operands hold.
struct FormItem {
    char letter;
    int repeat;
    bool rest;
};
std::vector<FormItem> ParseForm(std::string_view form);

}  // namespace opcode
