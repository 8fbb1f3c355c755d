/*
 * Runs small source programs through tlasm and compares the file bytes or the error text with
 * values written out by hand. Plain undoes the XOR over the label table and code, and Code also
 * cuts off the header, so an expected value can hold just the instruction bytes. Programs meant to
 * fail go through Assemble, whose result carries ok and error instead of throwing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScenarioFormat.h"
#include "tools/asm/Assembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The file with its scramble taken off.
Bytes Plain(const std::string& source) {
    Bytes file = tlasm::AssembleOrThrow(source);
    // A second XOR with the same byte restores the original. The header fields before the label
    // table are stored as they are, so the loop skips them. A file made with another .xor key must
    // not come through here.
    for (size_t i = scenario::kLabelTableOffset; i < file.size(); ++i) file[i] ^= scenario::kScrambleByte;
    return file;
}

// The code bytes of a program without labels.
Bytes Code(const std::string& source) {
    const Bytes file = Plain(source);
    // The size stored at offset 9 includes its own four bytes: without labels it is 8, so the code
    // starts at 9 + 8 = 17.
    return Bytes(file.begin() + 9 + Le32(file, 9), file.end());
}

// Two labels make the header size 16 and put the code at 9 + 16 = 25. Each HINC takes 4 bytes, so
// here is 4 and there is 8; JP stores the label's index in the table, 0, not its offset.
TEST(Assembler, WritesTheHeaderLabelTableAndScrambledCode) {
    const Bytes raw = tlasm::AssembleOrThrow("HINC 1\nhere: HINC 2\nthere:\nJP here\n");
    const Bytes file = Plain("HINC 1\nhere: HINC 2\nthere:\nJP here\n");
    EXPECT_EQ(std::string(file.begin(), file.begin() + 9), "KAVEL_TRY");
    EXPECT_EQ(Le32(file, 9), 8u + 2 * 4);
    EXPECT_EQ(file[13], 0x89);  // kind, big-endian
    EXPECT_EQ(file[14], 0xCE);
    EXPECT_EQ(file[15], scenario::kScrambleByte);
    EXPECT_EQ(Le32(file, 17), 4u);  // labels count from the first code byte
    EXPECT_EQ(Le32(file, 21), 8u);
    EXPECT_EQ(Bytes(file.begin() + 25, file.end()), (Bytes{0x42, 4, 1, 0, 0x42, 4, 2, 0, 0x04, 4, 0, 0}));
    EXPECT_EQ(raw[25], 0x42 ^ scenario::kScrambleByte);
    EXPECT_EQ(raw[16], 0);  // the header fields are not scrambled
}

// The length counts the whole instruction. 125 operand bytes and a 2-byte header give 127, the
// most that fits with the top bit clear; one byte more needs a 3-byte header, so the total jumps
// to 129, stored as 0x80, 0x81.
TEST(Assembler, UsesTheLongLengthAbove127Bytes) {
    const std::string filler125 = "[" + std::string(250, 'E') + "]";
    const std::string filler126 = "[" + std::string(252, 'E') + "]";
    const Bytes shortForm = Code("OP 0x0B, x:" + filler125);
    ASSERT_EQ(shortForm.size(), 127u);
    EXPECT_EQ(shortForm[1], 0x7F);
    const Bytes longForm = Code("OP 0x0B, x:" + filler126);
    ASSERT_EQ(longForm.size(), 129u);
    EXPECT_EQ(longForm[1], 0x80);
    EXPECT_EQ(longForm[2], 0x81);
}

TEST(Assembler, EncodesOperandForms) {
    struct Case {
        const char* source;
        Bytes code;
    };
    // In a value's 32-bit word v sets bit 31 and ? sets bit 30; a negative number keeps its low 30
    // bits, so -10 becomes 0x3FFFFFF6. CALC stores its terms in written order, each an operator
    // byte and a value, and closes with 0xFF.
    const Case cases[] = {
        {"HS 1, v5", {0x41, 8, 1, 0, 0x05, 0, 0, 0x80}},
        {"HS 1, ?10", {0x41, 8, 1, 0, 0x0A, 0, 0, 0x40}},
        {"HS 1, ?v5", {0x41, 8, 1, 0, 0x05, 0, 0, 0xC0}},
        {"HS 1, -10", {0x41, 8, 1, 0, 0xF6, 0xFF, 0xFF, 0x3F}},
        {"HS 1, word(0xBFFFFFFF)", {0x41, 8, 1, 0, 0xFF, 0xFF, 0xFF, 0xBF}},
        {"LS \"あB\"", {0x01, 6, 0x82, 0xA0, 'B', 0}},
        {"URL \"\"", {0x0A, 3, 0}},
        {"SK 300, 2", {0x31, 5, 0x2C, 0x01, 2}},
        {"CALC 3, 2 + v1 * 4", {0x44, 20, 3, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0x80, 2, 4, 0, 0, 0, 0xFF}},
        {"CALC 3", {0x44, 5, 3, 0, 0xFF}},
        {"IF 1 == 2 && 3 != 4 set 7 = 9",
         {0x47, 28, 1, 0, 0, 0, 0, 2, 0, 0, 0, 2, 3, 0, 0, 0, 5, 4, 0, 0, 0, 1, 7, 0, 9, 0, 0, 0}},
        {"IF 1 < 2", {0x47, 12, 1, 0, 0, 0, 1, 2, 0, 0, 0, 255}},
        {"IF 1 #9 2 end", {0x47, 12, 1, 0, 0, 0, 9, 2, 0, 0, 0, 255}},
        {"ONJP 1, @4, @7", {0x07, 11, 1, 0, 0, 0, 2, 4, 0, 7, 0}},
        {"SP 2, 0:[05], 3:[ff 01]", {0x35, 15, 2, 0, 0, 1, 0, 0x05, 3, 0, 2, 0, 0xFF, 0x01, 0xFF}},
        {"SP 2, [FF]", {0x35, 4, 2, 0xFF}},
        {"VOC 1, \"v1\", \"\"", {0x07 + 0xD0, 12, 1, 0, 0, 0, 2, 0, 'v', '1', 0, 0}},
        {"EXT 8, 2, \"a\"", {0xEF, 11, 8, 2, 0, 0, 0, 1, 0, 'a', 0}},
        {"EXT 3, 3, 4", {0xEF, 8, 3, 3, 4, 0, 0, 0}},
        {"WP 0, 0, \"f\", \"p\"", {0x21, 8, 0, 0, 'f', 0, 'p', 0}},
        {"PM 1, [01 02] \"x\"", {0x2B, 6, 1, 1, 2, 'x'}},
        {"OP 0xDA, v:3", {0xDA, 6, 3, 0, 0, 0}},
        {"OP 0xFF", {0xFF, 2}},
        {".bytes [41 01]", {0x41, 0x01}},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.source;
}

// Each value takes four bytes after the mode byte: eight give 32, and mode 15's two extra ones
// make 40. Too few or too many for the mode is an error.
TEST(Assembler, TransitionsTakeTheExtraValuesOfTheirMode) {
    const std::string eight = ", 1, 2, 3, 4, 5, 6, 7, 8";
    EXPECT_EQ(Code("GP 0" + eight).size(), 2u + 1 + 32);
    EXPECT_EQ(Code("GP 15" + eight + ", 9, 10").size(), 2u + 1 + 40);
    EXPECT_EQ(Code("GP 20" + eight + ", 128").size(), 2u + 1 + 36);
    EXPECT_EQ(Code("GP 28" + eight + ", 9, 10, 11, 12").size(), 2u + 1 + 48);
    EXPECT_EQ(Code("GPI 16" + eight + ", 9, 10, 0, 3").size(), 2u + 1 + 48);
    EXPECT_EQ(Code("GPO 20" + eight).size(), 2u + 1 + 32);  // no alpha for GPO
    EXPECT_FALSE(tlasm::Assemble("GP 15" + eight).ok);
    EXPECT_FALSE(tlasm::Assemble("GP 0" + eight + ", 9").ok);
}

// .scramble changes just the header byte at 15: the label still reads as 99 under Plain's default
// key. .headersize is written as given, 3, although one label would make it 12.
TEST(Assembler, FileDirectivesMakeBrokenFiles) {
    const Bytes debug = Plain(".kind debug\n.scramble 7\n.headersize 3\n.label 99\nED\n");
    EXPECT_EQ(debug[13], 0x8D);
    EXPECT_EQ(debug[14], 0xF7);
    EXPECT_EQ(debug[15], 7);
    EXPECT_EQ(Le32(debug, 9), 3u);
    EXPECT_EQ(Le32(debug, 17), 99u);
    EXPECT_EQ(tlasm::AssembleOrThrow(".magic \"NOPE\"\n.truncate 6\n").size(), 6u);
    const Bytes plain = tlasm::AssembleOrThrow(".xor 0\nHINC 1\n");
    EXPECT_EQ(plain[17], 0x42);
}

TEST(Assembler, ReportsErrorsWithTheirLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"HINC 1\nFOO 1\n", "line 2: unknown mnemonic FOO"},
        {"JP nowhere\n", "line 1: unknown label nowhere"},
        {"SK 1, 256\n", "line 1: byte out of range: 256"},
        {"a:\na:\n", "line 2: label a defined twice"},
        {"HS 1\n", "line 1: expected ','"},
        {"HS 1, 2, 3\n", "line 1: unexpected ','"},
        {"LS \"abc\n", "line 1: unterminated string"},
        {"HS 1, 536870912\n", "line 1: value out of range: 536870912"},
    };
    for (const Case& c : cases) {
        const tlasm::Result r = tlasm::Assemble(c.source);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_EQ(r.error, c.error) << c.source;
    }
}

}  // namespace
