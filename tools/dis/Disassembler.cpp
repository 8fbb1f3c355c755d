#include "tools/dis/Disassembler.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "script/OpcodeTable.h"
#include "script/OpcodeText.h"
#include "tools/asm/Assembler.h"

namespace tldis {
namespace {

using scenario::kLabelTableOffset;

constexpr size_t kBytesPerLine = 16;

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string Hex(uint32_t v, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, v);
    return buffer;
}

// One stretch of code: an instruction, or bytes that are written as they stand.
struct Unit {
    uint32_t offset = 0;
    uint32_t size = 0;
    bool raw = false;
    opcode::InstructionHeader header;
};

// The line assembled alone gives exactly the instruction's bytes: what the
// disassembler writes must make the same file again.
bool AssemblesTo(const std::string& line, std::span<const uint8_t> bytes) {
    const tlasm::Result r = tlasm::Assemble(".xor 0\n" + line + "\n");
    if (!r.ok || r.bytes.size() != kLabelTableOffset + bytes.size()) return false;
    return std::equal(bytes.begin(), bytes.end(), r.bytes.begin() + kLabelTableOffset);
}

// Splits the code into instructions by their lengths. A header that is cut short,
// a length shorter than its header or past the end ends the decoding: the rest is
// raw. A two-byte length of at most 127 is kept as raw bytes too, since the
// assembler writes such a length in one byte.
std::vector<Unit> SplitCode(std::span<const uint8_t> code) {
    std::vector<Unit> units;
    uint32_t p = 0;
    while (p < code.size()) {
        Unit u;
        u.offset = p;
        const size_t left = code.size() - p;
        if (!opcode::ReadHeader(code.data() + p, left, u.header) || u.header.length > left) {
            u.size = static_cast<uint32_t>(left);
            u.raw = true;
            units.push_back(u);
            break;
        }
        u.size = u.header.length;
        u.raw = (u.header.headerSize == 3) != (u.header.length > scenario::kShortLengthMax);
        units.push_back(u);
        p += u.size;
    }
    return units;
}

class Writer {
public:
    Writer(std::span<const uint8_t> code, std::vector<Unit> units, std::vector<uint32_t> labelOffsets,
           size_t named, Result& result)
        : code_(code),
          units_(std::move(units)),
          labels_(std::move(labelOffsets)),
          named_(named),
          result_(result) {}

    void Run() {
        size_t nextLabel = 0;
        for (const Unit& u : units_) {
            if (u.raw) {
                Raw(u, nextLabel);
            } else {
                Labels(u.offset, nextLabel);
                Instruction(u);
            }
        }
        Labels(static_cast<uint32_t>(code_.size()), nextLabel);
    }

private:
    std::string LabelName(size_t n) const { return "L" + std::to_string(n); }

    // The named labels at `offset`, each on its own line.
    void Labels(uint32_t offset, size_t& next) {
        while (next < named_ && labels_[next] <= offset) result_.text += LabelName(next++) + ":\n";
    }

    void Line(const std::string& text) { result_.text += "        " + text + "\n"; }

    void Raw(const Unit& u, size_t& nextLabel) {
        uint32_t p = u.offset;
        const uint32_t end = u.offset + u.size;
        while (p < end) {
            Labels(p, nextLabel);
            uint32_t stop = std::min<uint32_t>(end, p + kBytesPerLine);
            if (nextLabel < named_ && labels_[nextLabel] > p && labels_[nextLabel] < stop)
                stop = labels_[nextLabel];
            Line(".bytes " + opcode::FormatHex(code_.subspan(p, stop - p)));
            p = stop;
        }
        ++result_.rawStretches;
    }

    void Instruction(const Unit& u) {
        const std::span<const uint8_t> bytes = code_.subspan(u.offset, u.size);
        const std::span<const uint8_t> operands = bytes.subspan(u.header.headerSize);
        const uint8_t op = u.header.op;
        // Checked with label numbers, written with the names: the names stand for
        // the same numbers.
        opcode::FormatOptions numbers;
        opcode::FormatOptions names;
        names.labelName = [this](uint16_t n) { return n < named_ ? LabelName(n) : "@" + std::to_string(n); };
        std::string line;
        if (opcode::FormatInstruction(op, operands, numbers, line) && AssemblesTo(line, bytes)) {
            opcode::FormatInstruction(op, operands, names, line);
            Line(line);
            ++result_.instructions;
            return;
        }
        const OpcodeRow* row = OpcodeTable::Find(op);
        if (row && (row->kind == OperandKind::Message || row->kind == OperandKind::MultiLine)) {
            numbers.messageText = names.messageText = false;
            if (opcode::FormatInstruction(op, operands, numbers, line) && AssemblesTo(line, bytes)) {
                opcode::FormatInstruction(op, operands, names, line);
                Line(line);
                ++result_.instructions;
                ++result_.rawTexts;
                return;
            }
        }
        line = opcode::FormatRaw(op, operands);
        if (AssemblesTo(line, bytes)) {
            Line(line);
            ++result_.instructions;
            ++result_.undecoded;
            return;
        }
        size_t noLabel = named_;  // labels inside were placed before this instruction
        Unit raw = u;
        raw.raw = true;
        Raw(raw, noLabel);
    }

    std::span<const uint8_t> code_;
    std::vector<Unit> units_;
    std::vector<uint32_t> labels_;
    size_t named_;
    Result& result_;
};

}  // namespace

Result Disassemble(std::span<const uint8_t> file, const Options& options) {
    Result result;
    std::string& out = result.text;
    const std::string_view whole(reinterpret_cast<const char*>(file.data()), file.size());
    if (file.size() < kLabelTableOffset) {
        // Too short for the header fields: the bytes as the magic, cut to their size.
        out += ".magic " + opcode::QuoteString(whole) + "\n";
        out += ".truncate " + std::to_string(file.size()) + "\n";
        return result;
    }
    if (whole.substr(0, scenario::kMagicSize) != std::string_view(scenario::kMagic, scenario::kMagicSize))
        out += ".magic " + opcode::QuoteString(whole.substr(0, scenario::kMagicSize)) + "\n";
    const uint16_t kind = static_cast<uint16_t>(file[13] << 8 | file[14]);
    if (kind == scenario::kKindDebug)
        out += ".kind debug\n";
    else if (kind != scenario::kKindPlayable)
        out += ".kind " + Hex(kind, 4) + "\n";
    if (file[15] != scenario::kScrambleByte) out += ".scramble " + std::to_string(file[15]) + "\n";
    if (file[16] != 0) out += ".reserved " + std::to_string(file[16]) + "\n";
    if (options.xorKey != scenario::kScrambleByte) out += ".xor " + std::to_string(options.xorKey) + "\n";

    std::vector<uint8_t> body(file.begin() + kLabelTableOffset, file.end());
    for (uint8_t& b : body) b ^= options.xorKey;
    const uint32_t headerSize = Le32(file, scenario::kMagicSize);
    size_t labelCount = 0;
    std::span<const uint8_t> code(body);
    if (headerSize >= scenario::kHeaderFieldsSize && (headerSize - scenario::kHeaderFieldsSize) % 4 == 0 &&
        uint64_t(scenario::kMagicSize) + headerSize <= file.size()) {
        labelCount = (headerSize - scenario::kHeaderFieldsSize) / 4;
        code = code.subspan(labelCount * 4);
    } else {
        // No label table can be read: the header size as it stands, the rest as code.
        out += ".headersize " + std::to_string(headerSize) + "\n";
    }
    std::vector<uint32_t> labels(labelCount);
    for (size_t i = 0; i < labelCount; ++i) labels[i] = Le32(body, 4 * i);

    std::vector<Unit> units = SplitCode(code);
    // Labels are numbered in the order they are defined, so they get names while
    // their offsets do not go back and stay inside the code; an instruction with a
    // label inside is written raw so the label can stand there. The rest keep their
    // offsets through `.label`.
    size_t named = 0;
    for (uint32_t last = 0; named < labelCount; ++named) {
        const uint32_t at = labels[named];
        if (at < last || at > code.size()) break;
        last = at;
        auto it = std::upper_bound(units.begin(), units.end(), at,
                                   [](uint32_t offset, const Unit& u) { return offset < u.offset; });
        if (it != units.begin()) {
            Unit& u = *(it - 1);
            if (at > u.offset && at < u.offset + u.size) u.raw = true;
        }
    }
    for (size_t i = named; i < labelCount; ++i) out += ".label " + std::to_string(labels[i]) + "\n";

    Writer(code, std::move(units), std::move(labels), named, result).Run();
    return result;
}

}  // namespace tldis
