// Message text through the assembler and back through the engine's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/CompactCharTable.h"
#include "platform/TextCodec.h"
#include "script/ScenarioFormat.h"
#include "script/ScriptValue.h"
#include "textwnd/TextStream.h"
#include "tools/asm/Assembler.h"

namespace {

using textstream::ItemKind;
using textstream::StreamKind;
using textstream::TextItem;
using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The first instruction of a one-line program, unscrambled.
struct Instruction {
    uint8_t op = 0;
    uint32_t length = 0;    // L, header included
    size_t headerSize = 0;  // opcode and length bytes
    Bytes bytes;            // the whole instruction
};

Instruction AssembleOne(const std::string& line) {
    Bytes file = tlasm::AssembleOrThrow(line);
    for (size_t i = scenario::kLabelTableOffset; i < file.size(); ++i) file[i] ^= scenario::kScrambleByte;
    const Bytes code(file.begin() + 9 + Le32(file, 9), file.end());
    Instruction in;
    in.op = code.at(0);
    if (code.at(1) & 0x80) {
        in.length = uint32_t(code[1] & 0x7F) << 8 | code.at(2);
        in.headerSize = 3;
    } else {
        in.length = code[1];
        in.headerSize = 2;
    }
    EXPECT_EQ(in.length, code.size()) << line;
    in.bytes = code;
    return in;
}

// What the PM / PMP / MPM handler hands to the window: the text after the operand
// bytes, as long as the engine's rule makes it.
Bytes PassedText(const Instruction& in, size_t operandBytes) {
    const size_t start = in.headerSize + operandBytes;
    const uint32_t passed = scenario::InlineTextLength(in.length);
    EXPECT_LE(start + passed, in.bytes.size());
    return Bytes(in.bytes.begin() + start, in.bytes.begin() + start + passed);
}

// The stream read back: text as UTF-8, codes as {code operands}.
std::string ReadBack(const Bytes& stream, StreamKind kind) {
    textstream::TextStreamReader reader(stream.data(), stream.size(), kind);
    std::string out;
    std::string text;
    for (;;) {
        const TextItem item = reader.Next();
        if (item.kind == ItemKind::Char) {
            text.append(item.Text());
            continue;
        }
        out += plat::Cp932ToUtf8(text);
        text.clear();
        if (item.kind == ItemKind::End) return out;
        if (item.kind == ItemKind::RunStart) out += "[";
        if (item.kind == ItemKind::RunEnd) out += "]";
        if (item.kind == ItemKind::Skipped) out += "{skip}";
        if (item.kind != ItemKind::Code) continue;
        out += "{" + std::to_string(item.code);
        switch (item.code) {
            case 1:
                for (int v : {item.slot, item.red, item.green, item.blue}) out += " " + std::to_string(v);
                break;
            case 4:
            case 9: out += " " + std::to_string(item.slot); break;
            case 8:
            case 17: out += " " + std::to_string(item.value); break;
            case 10:
                out += " " + std::to_string(item.variable) + " " + std::to_string(item.width) +
                       (item.zeroPad ? " pad" : "");
                break;
            case 11:
            case 12:
            case 16: out += " " + std::to_string(item.first) + " " + std::to_string(item.last); break;
            case 19: out += " " + item.voiceName; break;
            default: break;
        }
        out += "}";
    }
}

TEST(MessageText, JapaneseTextWithMarkupReadsBackAsWritten) {
    const Instruction in = AssembleOne(
        "PM 0, text \"{name 1}{noindent}「こんにちは、A\\\\ｱ？※」{color 0 255 128 0}{wait}\\n"
        "{voice V_AKI_001}残り{num 7 3 pad}個…{{ok}{read v5}{face 12}{anim 1 4}{animstop 2 3}"
        "{animresume 5 6}{typename 2}{page}{close}\"");
    EXPECT_EQ(in.op, 0x2B);
    EXPECT_EQ(in.bytes[in.headerSize], 0);  // window
    EXPECT_EQ(
        ReadBack(PassedText(in, 1), StreamKind::Message),
        "{4 1}{0}[「こんにちは、A\\ｱ？※」]{1 0 255 128 0}{2}{6}{19 V_AKI_001}[残り]{10 7 3 pad}[個…{ok}]"
        "{8 " +
            std::to_string(MakeScriptValue(5, true)) + "}{17 12}{11 1 4}{12 2 3}{16 5 6}{9 2}{3}{5}");
}

TEST(MessageText, CompactsTableCharactersAndPrefixesHalfWidthBytes) {
    // あ is a table code; 亜 is not; the table codes 0x5C (？) and 0x7F (※) go behind
    // the escape; every half-width byte (also '\' itself) gets the prefix.
    const Instruction in = AssembleOne("PM 0, text \"あ亜？※A\\\\\"");
    const uint8_t a = CompactCharTable::CodeFor(0x82, 0xA0);
    ASSERT_EQ(CompactCharTable::CodeFor(0x81, 0x48), 0x5C);
    ASSERT_EQ(CompactCharTable::CodeFor(0x81, 0xA6), 0x7F);
    EXPECT_EQ(PassedText(in, 1),
              (Bytes{0xFF, a, 0x88, 0x9F, 0x5C, 0x5C, 0x5C, 0x7F, 0x7F, 'A', 0x7F, 0x5C, 0x00}));
}

TEST(MessageText, EveryTableCharacterRoundTrips) {
    std::string all;
    for (int code = CompactCharTable::kFirstCode; code <= CompactCharTable::kLastCode; ++code) {
        const uint8_t* wide = CompactCharTable::Lookup(static_cast<uint8_t>(code));
        all += plat::Cp932ToUtf8(std::string{char(wide[0]), char(wide[1])});
    }
    const Instruction in = AssembleOne("PM 0, text \"" + all + "\"");
    EXPECT_EQ(ReadBack(PassedText(in, 1), StreamKind::Message), "[" + all + "]");
}

// PM and PMP pass L - 4 bytes (L - 5 in the long form): one byte less than follows
// the window byte. The assembler pads the stream with one 0, so the engine still
// sees the whole stream and the padding is the only byte it leaves out.
TEST(MessageText, PassedLengthCoversTheWholeStreamInBothLengthForms) {
    for (const char* op : {"PM", "PMP"}) {
        for (size_t characters : {3, 200}) {
            std::string text;
            for (size_t i = 0; i < characters; ++i) text += "亜";
            const Instruction in = AssembleOne(std::string(op) + " 2, text \"" + text + "\"");
            const size_t follows = in.bytes.size() - in.headerSize - 1;
            const Bytes passed = PassedText(in, 1);
            EXPECT_EQ(in.headerSize, characters > 100 ? 3u : 2u);
            EXPECT_EQ(passed.size(), follows - 1) << op;
            EXPECT_EQ(passed.size(), 2 * characters + 2) << op;  // FF, the text, the run's NUL
            EXPECT_EQ(passed.back(), 0x00);
            EXPECT_EQ(in.bytes.back(), 0x00);  // the padding
            EXPECT_EQ(ReadBack(passed, StreamKind::Message), "[" + text + "]");
        }
    }
    // Raw inline data stays as written.
    EXPECT_EQ(AssembleOne("PM 1, [ff 01 00]").bytes, (Bytes{0x2B, 6, 1, 0xFF, 0x01, 0x00}));
}

TEST(MultiLineText, PreambleAndLinesUseTheirOwnCodes) {
    const Instruction preamble =
        AssembleOne("MPM 0, 0, text \"{read 3}{face 2}{voice V01}{wait}{page}{lines}\"");
    EXPECT_EQ(preamble.op, 0xD6);
    EXPECT_EQ(ReadBack(PassedText(preamble, 2), StreamKind::MultiLinePreamble),
              "{8 3}{17 2}{19 V01}{2}{3}{18}");
    // MPM's text starts one byte later than PM's: it is passed whole, without padding.
    const Instruction line = AssembleOne("MPM 0, 3, text \"{noindent}{name 1}はい\\n{typename 2}\"");
    EXPECT_EQ(line.bytes[line.headerSize + 1], 3);
    const Bytes passed = PassedText(line, 2);
    EXPECT_EQ(passed.size(), line.bytes.size() - line.headerSize - 2);
    EXPECT_EQ(ReadBack(passed, StreamKind::MultiLineLine), "{0}{4 1}[はい]{6}{9 2}");
}

TEST(MessageText, RefusesWhatTheEngineCannotReadBack) {
    struct Case {
        std::string source;
        const char* error;
    };
    const std::string longName = std::string(126, 'N');
    const Case cases[] = {
        {"MPM 0, 0, text \"あ\"", "text cannot stand in the multi-line preamble"},
        {"MPM 0, 0, text \"{color 0 1 2 3}\"", "{color} cannot stand in the multi-line preamble"},
        {"MPM 0, 0, text \"{br}\"", "{br} cannot stand"},
        {"MPM 0, 1, text \"{wait}\"", "{wait} cannot stand in a multi-line line"},
        {"MPM 0, 1, text \"{voice A}\"", "{voice} cannot stand in a multi-line line"},
        {"MPM 0, 32, text \"あ\"", "MPM line 32 is not 1..31"},
        {"PM 0, text \"{voice " + std::string(28, 'V') + "}\"", "longer than 27 bytes"},
        {"PM 0, text \"{voice あいうえおかきくけこさしすせ}\"", "longer than 27 bytes"},
        {"PM 0, text \"{voice A_01" + std::string(1, '\0') + "}\"", "{voice}: the name holds a NUL byte"},
        {"CNS 0, 1, \"" + longName + "\"", "CNS must stay within 127 bytes"},
        {"CSET 0, 1, 0, 0, 10, 10, \"" + std::string(108, 'x') + "\"", "CSET must stay within 127 bytes"},
        {"PM 0, text \"a\\tb\"", "control character U+0009"},
        {"PM 0, text \"😀\"", "U+1F600 has no CP932 form"},
        {"PM 0, text \"{wait\"", "'{' without its '}'"},
        {"PM 0, text \"{bold}\"", "unknown tag {bold}"},
        {"PM 0, text \"{num 1}\"", "{num} takes 2..3 values"},
        {"PM 0, text \"{num 1 17}\"", "{num}: 17 is outside 0..16"},
        {"PM 0, text \"{num 1 3 zero}\"", "the third word can only be pad"},
        {"PM 0, text \"{color 3 0 0 0}\"", "{color}: 3 is outside 0..2"},
        {"PM 0, text \"{name x}\"", "{name}: bad number 'x'"},
        {"PM 0, text \"\\xff\"", "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        const tlasm::Result result = tlasm::Assemble(c.source);
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.source << " gave: " << result.error;
    }
    // The longest CNS and CSET that still fit are accepted.
    EXPECT_TRUE(tlasm::Assemble("CNS 0, 1, \"" + std::string(123, 'N') + "\"").ok);
    EXPECT_TRUE(tlasm::Assemble("CSET 0, 1, 0, 0, 10, 10, \"" + std::string(107, 'x') + "\"").ok);
    EXPECT_TRUE(tlasm::Assemble("PM 0, text \"{voice " + std::string(27, 'V') + "}\"").ok);
}

}  // namespace
