// The script's flags and variables: setting, testing, copying, arithmetic and
// conditions. Indices outside the stores are the stores' business (ignored on
// writes, 0 or clear on reads).
#include <algorithm>
#include <climits>

#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/ScriptStrings.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

// The byte that ends a CALC list, and what the list reads as once the instruction
// has ended.
constexpr int kCalcEnd = 0xFF;
constexpr int kCalcRemainder = 4;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Division truncates toward zero; by 0 it gives 0, and INT_MIN / −1 stays INT_MIN
// (the quotient that does not fit wraps, as the rest of the arithmetic does).
int32_t Divide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (a == INT_MIN && b == -1) return INT_MIN;
    return a / b;
}

int32_t Remainder(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

bool Compare(int32_t a, int comparison, int32_t b) {
    switch (comparison) {
        case 0: return a == b;
        case 1: return a < b;
        case 2: return a <= b;
        case 3: return a > b;
        case 4: return a >= b;
        case 5: return a != b;
        default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Flags

OpResult CScriptVM::OpFLN() {
    const uint16_t last = ReadWord();
    if (!flags_->Resize(int32_t(last) + 1)) Fatal(plat::Sjis(res::kScriptFlagAllocFailed), plat::MB_OK);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSK() {
    const uint16_t flag = ReadWord();
    flags_->SetBit(flag, ReadByte());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSKS() {
    const uint16_t first = ReadWord();
    const uint16_t last = ReadWord();
    flags_->SetRange(first, last, ReadByte());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::TestFlagAndJump(int mode) {
    const uint16_t flag = ReadWord();
    const uint16_t label = ReadWord();
    EndOp();
    // HF jumps when the flag is set, HN when it is clear (or beyond the store).
    const int test = flags_->TestBit(flag) ? 1 : 0;
    if (test == (mode == 0 ? 0 : 1)) return OpResult::Next;
    JumpToLabel(label);
    return OpResult::PcSet;
}

OpResult CScriptVM::OpHF() { return TestFlagAndJump(0); }
OpResult CScriptVM::OpHN() { return TestFlagAndJump(1); }

OpResult CScriptVM::OpFT() {
    const uint16_t source = ReadWord();
    const uint16_t destination = ReadWord();
    flags_->MoveRange(source, destination, ReadWord());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSP() {
    const uint8_t pattern = ReadByte();
    // The mask is the rest of the instruction.
    const uint32_t header = instrLength_ < 128 ? 3 : 4;
    const uint32_t wanted = instrLength_ > header ? instrLength_ - header : 0;
    const uint32_t size = std::min(wanted, instrEnd_ > pc_ ? instrEnd_ - pc_ : 0);
    flags_->SetCondition(pattern, code_.data() + pc_, static_cast<int32_t>(size));
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::TestPatternAndJump(bool readMode) {
    const uint8_t pattern = ReadByte();
    const int mode = readMode ? ReadByte() : 0;
    const uint16_t label = ReadWord();
    EndOp();
    if (!flags_->TestCondition(pattern, mode)) return OpResult::Next;
    JumpToLabel(label);
    return OpResult::PcSet;
}

OpResult CScriptVM::OpHP() { return TestPatternAndJump(false); }
OpResult CScriptVM::OpHXP() { return TestPatternAndJump(true); }

// ---------------------------------------------------------------------------
// Variables

OpResult CScriptVM::OpHLN() {
    const uint16_t last = ReadWord();
    if (!vars_->Resize(int32_t(last) + 1)) Fatal(plat::Sjis(res::kScriptVarAllocFailed), plat::MB_OK);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpHS() {
    const uint16_t variable = ReadWord();
    vars_->Set(variable, ReadValue());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpHINC() {
    vars_->Inc(ReadWord());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpHDEC() {
    vars_->Dec(ReadWord());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCALC() {
    const uint16_t target = ReadWord();
    // Two levels: `term` collects a run of ×, ÷ and remainder, `sum` the additive
    // level. Whether an operand goes to the term depends on the operator after it.
    int32_t sum = 0;
    int32_t term = 0;
    while (PeekByte(kCalcEnd) <= kCalcRemainder) {
        const int op = ReadByte();
        const int32_t v = ReadValue();
        const bool multiplicativeFollows = (PeekByte(kCalcEnd) & 0x0F) >= 2;
        if (multiplicativeFollows) {
            switch (op) {
                case 0: term = v; break;
                case 1: term = Wrap(-int64_t(v)); break;
                case 2: term = Wrap(int64_t(term) * v); break;
                case 3: term = Divide(term, v); break;
                default: term = Remainder(term, v); break;
            }
        } else {
            switch (op) {
                case 0: sum = Wrap(int64_t(sum) + v); break;
                case 1: sum = Wrap(int64_t(sum) - v); break;
                case 2: sum = Wrap(int64_t(sum) + Wrap(int64_t(term) * v)); break;
                case 3: sum = Wrap(int64_t(sum) + Divide(term, v)); break;
                default: sum = Wrap(int64_t(sum) + Remainder(term, v)); break;
            }
            if (op >= 2) term = 0;
        }
    }
    vars_->Set(target, Wrap(int64_t(sum) + term));
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpHSG() {
    const uint16_t first = ReadWord();
    const uint16_t last = ReadWord();
    const ScriptValueWord raw = ReadRawValue();
    if (!ScriptValueIsRandom(raw)) {
        vars_->Fill(first, int32_t(last) - int32_t(first) + 1, vars_->ResolveOperand(raw));
    } else {
        // Each variable draws its own number.
        const int32_t end = std::min<int32_t>(last, vars_->GetCount() - 1);
        for (int32_t i = first; i <= end; ++i) vars_->Set(i, vars_->ResolveOperand(raw));
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpHT() {
    const uint16_t source = ReadWord();
    const uint16_t destination = ReadWord();
    vars_->Move(source, destination, ReadWord());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIF() {
    constexpr uint32_t kTermSize = 4 + 1 + 4;
    constexpr int kConnectorJump = 0;
    constexpr int kConnectorSet = 1;
    constexpr int kConnectorEnd = 255;
    EndOp();
    for (;;) {
        // A term cut off by the instruction end does not hold.
        if (instrEnd_ < pc_ + kTermSize) return OpResult::Next;
        const int32_t a = ReadValue();
        const int comparison = ReadByte();
        const int32_t b = ReadValue();
        if (!Compare(a, comparison, b)) return OpResult::Next;
        const int connector = AtInstructionEnd() ? kConnectorEnd : ReadByte();
        if (connector == kConnectorJump) {
            JumpToLabel(ReadWord());
            return OpResult::PcSet;
        }
        if (connector == kConnectorSet) {
            const uint16_t variable = ReadWord();
            vars_->Set(variable, ReadValue());
            return OpResult::Next;
        }
        if (connector == kConnectorEnd) return OpResult::Next;
    }
}
