// The disassembler against the assembler: what tldis writes, tlasm turns back into
// the same file, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "script/OpcodeTable.h"
#include "script/ScenarioFormat.h"
#include "tools/asm/Assembler.h"
#include "tools/dis/Disassembler.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::HasSubstr;

// Disassembles the file and checks that the text assembles to it again; the text.
tldis::Result RoundTrip(const Bytes& file, const tldis::Options& options = {}) {
    // The options reach the disassembler alone. The assembler gets nothing but the text, so a key
    // other than the default has to be named in it or the bytes differ.
    const tldis::Result r = tldis::Disassemble(file, options);
    const tlasm::Result again = tlasm::Assemble(r.text);
    // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(again.ok) << again.error << "\n" << r.text;
    EXPECT_EQ(again.bytes, file) << r.text;
    return r;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Disassembler, EveryDemoScenarioRoundTripsWithoutRawBytes) {
    std::vector<std::filesystem::path> sources;
    for (const auto& e : std::filesystem::directory_iterator(TALELOOM_SOURCE_DIR "/demo/scenario")) {
        if (e.path().extension() == ".tls") sources.push_back(e.path());
    }
    // Without this a folder with no sources would pass with nothing checked.
    ASSERT_FALSE(sources.empty());
    for (const auto& path : sources) {
        SCOPED_TRACE(path.filename().string());
        const Bytes file = tlasm::AssembleOrThrow(ReadFile(path));
        const tldis::Result r = RoundTrip(file);
        // An empty source would round-trip too, without testing a single instruction.
        EXPECT_GT(r.instructions, 0u);
        EXPECT_EQ(r.undecoded, 0u) << r.text;
        EXPECT_EQ(r.rawTexts, 0u) << r.text;
        EXPECT_EQ(r.rawStretches, 0u) << r.text;
        // Written once, the text is what the disassembler writes again.
        EXPECT_EQ(tldis::Disassemble(tlasm::AssembleOrThrow(r.text)).text, r.text);
    }
}

// A sample operand for each letter of a plain form.
std::string SampleOperands(std::string_view form) {
    // Spellings the disassembler has to write back unchanged; the last is 2^29 - 1, the largest
    // plain number the assembler takes.
    static const char* const kValues[] = {"v5", "?10", "-3", "?v2", "word(0xBFFFFFFF)", "536870911"};
    std::vector<std::string> parts;
    // Counts the V operands of one form and starts at 0 on each call: a form with a single V gets
    // v5, and a seventh V starts over at v5.
    size_t value = 0;
    for (size_t i = 0; i < form.size(); ++i) {
        const char letter = form[i];
        if (letter == ' ' || letter == '*' || (letter >= '0' && letter <= '9')) continue;
        int repeat = 1;
        // atoi starts behind the star and stops at the first character that is no digit: "V*3"
        // gives 3 operands, and a star with nothing behind it gives 0.
        if (i + 1 < form.size() && form[i + 1] == '*') repeat = std::atoi(form.data() + i + 2);
        if (repeat == 0) repeat = 2;  // a trailing "T*": two of them
        for (int k = 0; k < repeat; ++k) {
            // 300 does not fit in one byte nor 70000 in two, so an operand stored too narrow shows
            // up. L0 resolves because the caller defines it in front of the line.
            switch (letter) {
                case 'B': parts.push_back("7"); break;
                case 'W': parts.push_back("300"); break;
                case 'D': parts.push_back("70000"); break;
                case 'V': parts.push_back(kValues[value++ % std::size(kValues)]); break;
                case 'L': parts.push_back("L0"); break;
                case 'X': parts.push_back("\"あかり\" [00 01]"); break;
                default: parts.push_back("\"NAME\""); break;
            }
        }
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Every row's line comes back exactly as the assembler reads it: plain rows with
// operands made from their form, the structured ones from written cases.
TEST(Disassembler, EveryOpcodeComesBackAsItsLine) {
    std::vector<std::string> lines;
    for (const OpcodeRow& row : OpcodeTable::Rows()) {
        // Rows without a mnemonic have no line to build, and the operands of the other kinds come
        // from the written list below instead of from a form.
        if (!row.mnemonic || row.kind != OperandKind::Plain) continue;
        const std::string operands = SampleOperands(row.form);
        lines.push_back(std::string(row.mnemonic) + (operands.empty() ? "" : " " + operands));
    }
    const std::string eight = ", 1, 2, 3, 4, 5, 6, 7, 8";
    // Each line must already be spelled the way the disassembler spells it, with lower-case hex
    // digits and the label named L0, because the whole text is compared.
    const char* const structured[] = {
        "ONJP v1, L0, L0",
        "ONJS 3",
        "CALC 3, 2 + v1 * 4 - ?5 / -2 % 3",
        "CALC 3",
        "IF v1 == 2 && 3 != -4 && 1 < 2 && 1 <= 2 && 1 > 2 && 1 >= 2 set 7 = ?v9",
        "IF 1 < 2",
        "IF 1 #9 2 goto L0",
        "SP 2, 0:[05], 3:[ff 01], 9:[]",
        "SP 2, [ff]",
        "VOC 1, \"v1\", \"\"",
        "VOC v1",
        "EXT 1, 0, -1",
        "EXT 2, v3",
        "EXT 3, 0, 1, 2, 3, 4, 5",
        "EXT 3, 1, 1, 2, 3, 4",
        "EXT 3, 3, 9",
        "EXT 3, 4",
        "EXT 4, 1, 2, 3, 4, 5, 6, 7",
        "EXT 5, 1, 2, 3, 4",
        "EXT 6, 1, 2, 3, 4, 5",
        "EXT 7, 1, 2",
        "EXT 8, 2, \"line\", \"\"",
        "EXT 9",
        "PM 0, text \"{face 1}{name 1}「今日は、いい天気ですね。」{wait}\\n{voice AKI_0012}{page}\"",
        "PM 1, text \"残りは{num 12 3}個、{num 7 16 pad}。{color 1 10 20 30}{typename 2}{read v4}{read 9}"
        "{anim 1 2}{animstop 3 4}{animresume 5 6}{noindent}{close}\"",
        "PM 2, text \"ＡＢＣ abc \\\\ \\\" {{ } ｱｲｳ\"",
        "PM 3, text \"\"",
        "PMP 0, text \"次へ{wait}\"",
        "MPM 0, 0, text \"{read 3}{face 2}{voice V01}{wait}{page}{lines}\"",
        "MPM 0, 1, text \"{name 1}一行目\\n{noindent}{typename 2}\"",
        "MPM 0, 40, [01 02]",
        "OP 0xDA, v:3",
        "OP 0xFF",
    };
    lines.insert(lines.end(), std::begin(structured), std::end(structured));
    lines.push_back("GP 0" + eight);
    lines.push_back("GP 15" + eight + ", 9, 10");
    lines.push_back("GP 20" + eight + ", 128");
    lines.push_back("GP 28" + eight + ", 9, 10, 11, 12");
    lines.push_back("GPI 16" + eight + ", 9, 10, 0, 3");
    lines.push_back("GPO 29" + eight + ", 9, 10, 11, 12");
    lines.push_back("GPO 20" + eight);
    for (const std::string& line : lines) {
        // The label is defined for every line, used or not, and comes back as a label line either
        // way. The eight blanks are the disassembler's indent.
        const std::string source = "L0:\n        " + line + "\n";
        const tlasm::Result assembled = tlasm::Assemble(source);
        ASSERT_TRUE(assembled.ok) << line << ": " << assembled.error;
        const tldis::Result r = RoundTrip(assembled.bytes);
        EXPECT_EQ(r.text, source);
    }
}

// One source and what its disassembly must show. The counts are for instructions whose operands do
// not fit their opcode's form, for message texts written as bytes, and for stretches of code
// written as .bytes; a row that leaves them out expects 0.
struct OddCase {
    const char* what;
    std::string source;
    const char* expected;  // a line or part of one in the disassembly
    size_t undecoded = 0, rawTexts = 0, rawStretches = 0;
};

TEST(Disassembler, OddInputsRoundTripAsRawBytesWhereTheyCannotBeDecoded) {
    // Two hex digits make a byte, so 400 zeros are 200 bytes, enough to need the two-byte length.
    const std::string filler200 = "[" + std::string(400, '0') + "]";
    // A good length with unfitting operands gives an OP line with x:[...]. A length below the
    // header size loses the boundary: 41 01 claims 1 byte, and the HINC behind it lands in the
    // same .bytes line. 42 80 05 01 00 has a usable length, 5, but stays raw because the assembler
    // would write that length in one byte; the HINC 2 after it still decodes.
    const OddCase cases[] = {
        {"unknown opcode", "OP 0x0B, b:1, b:2\n", "        OP 0x0B, x:[01 02]\n"},
        {"unknown opcode without operands", "OP 0xC0\n", "        OP 0xC0\n"},
        {"operands short of the form", ".bytes [41 03 01]\n", "        OP 0x41, x:[01]\n", 1},
        {"operands past the form", ".bytes [42 05 01 00 09]\n", "        OP 0x42, x:[01 00 09]\n", 1},
        {"no NUL after a name", ".bytes [01 04 41 42]\n", "        OP 0x01, x:[41 42]\n", 1},
        {"an IF without its connector", ".bytes [47 0b 01 00 00 00 00 02 00 00 00]\n", "OP 0x47", 1},
        {"truncated instruction", "HINC 1\n.bytes [41 08 01 00]\n", "        .bytes [41 08 01 00]\n", 0, 0,
         1},
        {"header cut after the opcode", "HINC 1\n.bytes [41]\n", "        .bytes [41]\n", 0, 0, 1},
        {"two-byte length under 128", ".bytes [42 80 05 01 00]\nHINC 2\n",
         "        .bytes [42 80 05 01 00]\n        HINC 2\n", 0, 0, 1},
        {"length shorter than its header", ".bytes [41 01]\nHINC 1\n", "        .bytes [41 01 42 04 01 00]\n",
         0, 0, 1},
        {"two-byte length", "OP 0x0B, x:" + filler200 + "\n", "        OP 0x0B, x:[00 00 00", 0, 0, 0},
        {"long message", "PM 0, text \"" + std::string(90, 'a') + "あいうえお\"\n", "PM 0, text \"aaaa", 0, 0,
         0},
        {"text stream the markup cannot say", "PM 0, [ff 41 00]\n", "        PM 0, [ff 41 00]\n", 0, 1},
        {"text stream without its pad", "PM 0, text \"x\"\n.bytes [2b 06 00 ff 7f 41]\n",
         "        PM 0, [ff 7f 41]\n", 0, 1},
        {"label inside an instruction", "HINC 1\n.label 2\n",
         "        .bytes [42 04]\nL0:\n        .bytes [01 00]\n", 0, 0, 1},
        {"labels out of order", "HINC 1\nHINC 2\n.label 4\n.label 0\n",
         ".label 0\n        HINC 1\nL0:\n        HINC 2\n"},
        {"label past the end", "HINC 1\n.label 99\n", ".label 99\n"},
        {"label at the end", "HINC 1\nend:\n", "        HINC 1\nL0:\n"},
        {"jump to a label the table lacks", "JP @5\n", "        JP @5\n"},
        {"odd bytes in a name", "LS \"a\\x01\\\"\\\\\\xff\\x82\"\n",
         "        LS \"a\\x01\\\"\\\\\\xff\\x82\"\n"},
        {"debug kind and header fields", ".kind debug\n.scramble 7\n.reserved 3\nHINC 1\n",
         ".kind debug\n.scramble 7\n.reserved 3\n"},
        {"other kind", ".kind 0x1234\nED\n", ".kind 0x1234\n"},
        {"header size that cannot be", ".headersize 3\nHINC 1\n", ".headersize 3\n        HINC 1\n"},
        {"label table past the file", ".headersize 400\nHINC 1\n", ".headersize 400\n        HINC 1\n"},
        {"wrong magic", ".magic \"NOPE_NOPE\"\nED\n", ".magic \"NOPE_NOPE\"\n"},
        {"file shorter than the header fields", ".magic \"NOPE\"\n.truncate 6\n", ".truncate 6\n"},
        {"empty file", ".magic \"\"\n.truncate 0\n", ".truncate 0\n"},
    };
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = tlasm::AssembleOrThrow(c.source);
        const tldis::Result r = RoundTrip(file);
        EXPECT_THAT(r.text, HasSubstr(c.expected));
        EXPECT_EQ(r.undecoded, c.undecoded) << r.text;
        EXPECT_EQ(r.rawTexts, c.rawTexts) << r.text;
        EXPECT_EQ(r.rawStretches, c.rawStretches) << r.text;
    }
}

// Files of random instructions, some of them broken, with random labels: whatever
// the bytes, the text makes the same file again.
TEST(Disassembler, RandomFilesRoundTrip) {
    // The seed is fixed and the standard defines mt19937's sequence, so a failing round fails
    // again under the same number. below uses % because the results of the library's distributions
    // may differ between implementations; its n must not be 0.
    std::mt19937 rng(20261219);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 300; ++round) {
        Bytes code;
        // Up to 15 instructions. About one in six has 120 to 139 operand bytes, around the point
        // where the length needs a second byte.
        for (uint32_t k = below(16); k > 0; --k) {
            // Small operand bytes make counts, modes and lengths that mostly fit.
            Bytes operands(below(6) == 0 ? 120 + below(20) : below(24));
            for (uint8_t& b : operands) b = static_cast<uint8_t>(below(3) == 0 ? below(256) : below(4));
            code.push_back(static_cast<uint8_t>(below(256)));
            const uint32_t length = static_cast<uint32_t>(operands.size()) + 2;
            // About one in eight instructions that fit the short form takes the long one anyway, a
            // choice the assembler would not make and the text can keep only as raw bytes.
            if (length <= scenario::kShortLengthMax && below(8) != 0) {
                code.push_back(static_cast<uint8_t>(length));
            } else {
                // The extra length byte adds one to the total: 139 operand bytes make length 141,
                // stored as 142 in 0x80, 0x8E. The shift binds tighter than |, so the top bit is
                // set after it.
                code.push_back(static_cast<uint8_t>(0x80 | (length + 1) >> 8));
                code.push_back(static_cast<uint8_t>(length + 1));
            }
            code.insert(code.end(), operands.begin(), operands.end());
        }
        // About a quarter of the files are cut at a random point, which may lie inside an
        // instruction. The check for empty code keeps below from dividing by 0.
        if (below(4) == 0 && !code.empty()) code.resize(below(static_cast<uint32_t>(code.size())));
        std::vector<uint32_t> labels(below(4));
        // Offsets run from 0 to two past the end of the code, so labels may repeat, fall inside an
        // instruction or point outside the code.
        for (uint32_t& l : labels) l = below(static_cast<uint32_t>(code.size()) + 3);
        if (below(2) == 0) std::sort(labels.begin(), labels.end());

        Bytes file(scenario::kMagic, scenario::kMagic + scenario::kMagicSize);
        // Counts its own four bytes, the four header bytes that follow it and four for each label.
        const uint32_t headerSize = static_cast<uint32_t>(8 + 4 * labels.size());
        for (int s = 0; s < 32; s += 8) file.push_back(static_cast<uint8_t>(headerSize >> s));
        file.insert(file.end(), {0x89, 0xCE, scenario::kScrambleByte, 0});
        for (uint32_t l : labels) {
            for (int s = 0; s < 32; s += 8) file.push_back(static_cast<uint8_t>(l >> s));
        }
        file.insert(file.end(), code.begin(), code.end());
        for (size_t i = scenario::kLabelTableOffset; i < file.size(); ++i) file[i] ^= scenario::kScrambleByte;
        SCOPED_TRACE(round);
        RoundTrip(file);
    }
}

TEST(Disassembler, ReadsCodeUnderAnotherKey) {
    // Key 0 leaves the code unscrambled. The text has to open with .xor 0, or assembling it would
    // apply the default key and make another file.
    const Bytes file = tlasm::AssembleOrThrow(".xor 0\nHINC 1\nJP top\ntop:\n");
    tldis::Options plain;
    plain.xorKey = 0;
    const tldis::Result r = RoundTrip(file, plain);
    EXPECT_EQ(r.text, ".xor 0\n        HINC 1\n        JP L0\nL0:\n");
    // Read with the usual key the same bytes are other instructions, and still the same file.
    RoundTrip(file);
}

}  // namespace
