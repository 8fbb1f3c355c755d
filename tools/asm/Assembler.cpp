/*
 * Turns scenario source text into the bytes of a script file. It goes over the lines twice: the
 * first pass numbers the labels, the second splits each line into tokens and lets an Emit function
 * read them through Operands and write to an Emitter. The operand bytes then get their opcode and
 * length in front, and the collected code is placed behind a header and the table of label
 * offsets. Mistakes in the source travel as AsmError, gain a line number in AssembleChecked and
 * become a Result in Assemble.
 */
#include "tools/asm/Assembler.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/TextCodec.h"
#include "script/OpcodeTable.h"
#include "script/ScenarioFormat.h"
#include "script/ScriptValue.h"
#include "tools/asm/TextCompiler.h"

namespace tlasm {
namespace {

// A type of its own lets the handlers below tell a mistake in the source from other exceptions,
// which pass through them.
struct AsmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Tokens

enum class Tok { Number, Ident, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // as written; for strings their CP932 bytes
    std::string utf8;  // strings only: the text before conversion, for compiled message text
};

// The cast is needed because the ctype functions have undefined behaviour for negative values,
// which bytes of UTF-8 text can be where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Returns -1 for a character that is no hex digit; callers test for that before they combine two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strings are written in UTF-8 and stored as CP932; \xNN puts a byte as it is.
// `unconverted` receives the same text before conversion.
std::string ParseString(std::string_view line, size_t& i, std::string& unconverted) {
    std::string out;
    std::string utf8;
    // Converts the text gathered since the last flush. Conversion works on stretches rather than
    // single bytes because a UTF-8 character may take several of them.
    auto flush = [&] {
        out += plat::Utf8ToCp932(utf8);
        unconverted += utf8;
        utf8.clear();
    };
    ++i;  // opening quote
    for (;;) {
        // A string has to close on its own line, since the tokenizer is given one line at a time.
        if (i >= line.size()) throw AsmError("unterminated string");
        const char c = line[i++];
        if (c == '"') break;
        if (c != '\\') {
            utf8.push_back(c);
            continue;
        }
        if (i >= line.size()) throw AsmError("unterminated string");
        const char e = line[i++];
        switch (e) {
            case 'n': utf8.push_back('\n'); break;
            case 'r': utf8.push_back('\r'); break;
            case 't': utf8.push_back('\t'); break;
            case '0': utf8.push_back('\0'); break;
            case '\\': utf8.push_back('\\'); break;
            case '"': utf8.push_back('"'); break;
            case 'x': {
                // Takes exactly two digits, so \x414 is the byte 0x41 followed by the character 4.
                if (i + 2 > line.size() || HexDigit(line[i]) < 0 || HexDigit(line[i + 1]) < 0)
                    throw AsmError("bad \\x escape");
                // The text before the escape has to be written out first, or the raw byte would
                // land ahead of it.
                flush();
                out.push_back(static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
                // The raw byte goes into the unconverted text as well, which from here on need not
                // be valid UTF-8.
                unconverted.push_back(out.back());
                i += 2;
                break;
            }
            default: throw AsmError(std::string("unknown escape \\") + e);
        }
    }
    flush();
    return out;
}

std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == ';') {
            // A semicolon starts a comment that runs to the end of the line. One inside a string
            // doesn't get here, because ParseString has consumed it.
            break;
        } else if (c == '"') {
            Token t;
            t.kind = Tok::String;
            t.text = ParseString(line, i, t.utf8);
            tokens.push_back(std::move(t));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Letters are taken along with the digits, so 0x1F is one token, and so is a malformed
            // 12ab, which Number rejects later.
            size_t j = i;
            while (j < line.size() && IsIdentChar(line[j])) ++j;
            Token t;
            t.kind = Tok::Number;
            t.text = std::string(line.substr(i, j - i));  // converted when used: inside [..] it is hex
            tokens.push_back(t);
            // A dot is accepted as the first character only, which is how directives such as .kind
            // become one token.
            i = j;
        } else if (IsIdentStart(c) || c == '.') {
            size_t j = i + 1;
            while (j < line.size() && IsIdentChar(line[j])) ++j;
            tokens.push_back(Token{Tok::Ident, std::string(line.substr(i, j - i)), {}});
            i = j;
        } else {
            static const char* const kTwoChar[] = {"==", "!=", "<=", ">=", "&&"};
            std::string p(1, c);
            for (const char* two : kTwoChar) {
                // A two-character operator replaces the single character, so <= never arrives as <
                // and =. On the last character of a line substr returns one character and nothing
                // matches.
                if (line.substr(i, 2) == two) p = two;
            }
            tokens.push_back(Token{Tok::Punct, p, {}});
            i += p.size();
        }
    }
    return tokens;
}

// ---------------------------------------------------------------------------
// Operand parsing over one instruction's tokens

class Operands {
public:
    // The label map is held by reference and has to outlive this object. It must already contain
    // the labels defined further down, because Label looks names up at once.
    Operands(std::vector<Token> tokens, const std::map<std::string, int>& labels)
        : tokens_(std::move(tokens)), labels_(labels) {}

    bool AtEnd() const { return pos_ >= tokens_.size(); }
    const Token& Peek() const {
        // Past the last token callers get this End token, so they can test kind and text without
        // checking the bounds first.
        static const Token kEnd;
        return AtEnd() ? kEnd : tokens_[pos_];
    }
    bool PeekPunct(const char* p) const { return Peek().kind == Tok::Punct && Peek().text == p; }
    bool TakePunct(const char* p) {
        if (!PeekPunct(p)) return false;
        ++pos_;
        return true;
    }
    bool PeekIdent(const char* word) const { return Peek().kind == Tok::Ident && Peek().text == word; }
    bool TakeIdent(const char* word) {
        if (Peek().kind != Tok::Ident || Peek().text != word) return false;
        ++pos_;
        return true;
    }
    void Expect(const char* p) {
        if (!TakePunct(p)) throw AsmError(std::string("expected '") + p + "'");
    }
    // Operands are separated by commas; a comma before the next one is optional
    // only at the very start.
    void Separator() {
        // The first call takes no token and just clears the flag; each later call requires a
        // comma. Helpers that share one Operands object share this flag too, so a form may follow
        // operands that were read by hand.
        if (!first_) Expect(",");
        first_ = false;
    }
    // Called once an instruction or directive has read what it needs, so that surplus operands are
    // reported instead of dropped.
    void Finish() const {
        if (!AtEnd()) throw AsmError("unexpected '" + Peek().text + "'");
    }

    int64_t Number() {
        bool negative = TakePunct("-");
        if (Peek().kind != Tok::Number) throw AsmError("expected a number");
        const std::string& digits = tokens_[pos_++].text;
        int64_t n = 0;
        try {
            size_t used = 0;
            // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is octal 8 and 10 is ten.
            n = std::stoll(digits, &used, 0);
            // AsmError derives from runtime_error, so the handler below doesn't catch this one. It
            // is there for stoll's own exceptions, for text that is no number or too large.
            if (used != digits.size()) throw AsmError("bad number " + digits);
        } catch (const std::logic_error&) {
            throw AsmError("bad number " + digits);
        }
        return negative ? -n : n;
    }
    int64_t Ranged(int64_t low, int64_t high, const char* what) {
        const int64_t n = Number();
        if (n < low || n > high) throw AsmError(std::string(what) + " out of range: " + std::to_string(n));
        return n;
    }
    // The range covers signed and unsigned spellings, so -1 and 255 both give 0xFF. Word and Dword
    // work the same way at their widths.
    uint8_t Byte() { return static_cast<uint8_t>(Ranged(-128, 255, "byte")); }
    uint16_t Word() { return static_cast<uint16_t>(Ranged(-32768, 65535, "word")); }
    uint32_t Dword() { return static_cast<uint32_t>(Ranged(INT32_MIN, UINT32_MAX, "dword")); }

    // 12, -3, v5 (variable 5), ?10 (random below 10), ?v5 (random below variable 5),
    // word(0x...) (the raw 32-bit value word).
    uint32_t Value() {
        if (TakeIdent("word")) {
            Expect("(");
            const uint32_t w = Dword();
            Expect(")");
            return w;
        }
        const bool random = TakePunct("?");
        // A digit must follow the v; any other word falls through to Ranged, which reports that a
        // number was expected.
        if (Peek().kind == Tok::Ident && Peek().text.size() > 1 && Peek().text[0] == 'v' &&
            std::isdigit(static_cast<unsigned char>(Peek().text[1]))) {
            const std::string digits = tokens_[pos_++].text.substr(1);
            for (char c : digits) {
                if (!std::isdigit(static_cast<unsigned char>(c))) throw AsmError("bad variable " + digits);
            }
            return MakeScriptValue(std::stoi(digits), true, random);
        }
        // The limits are those of a signed 30-bit number, -536870912 to 536870911. Other bit
        // patterns have to be written with word(...).
        const int64_t n = Ranged(-(int64_t(1) << 29), (int64_t(1) << 29) - 1, "value");
        return MakeScriptValue(static_cast<int32_t>(n), false, random);
    }

    // A label name, or @N for a label number as it stands.
    uint16_t Label() {
        // A number given this way isn't checked against the map, so it can reach the entries that
        // .label adds behind the named ones.
        if (TakePunct("@")) return Word();
        if (Peek().kind != Tok::Ident) throw AsmError("expected a label");
        const std::string name = tokens_[pos_++].text;
        auto it = labels_.find(name);
        if (it == labels_.end()) throw AsmError("unknown label " + name);
        return static_cast<uint16_t>(it->second);
    }

    std::string String() {
        if (Peek().kind != Tok::String) throw AsmError("expected a string");
        return tokens_[pos_++].text;
    }

    // One or more strings as written, concatenated (compiled message text).
    std::string Utf8Strings() {
        if (Peek().kind != Tok::String) throw AsmError("expected a string");
        std::string out;
        while (Peek().kind == Tok::String) out += tokens_[pos_++].utf8;
        return out;
    }

    // Inline data: strings and [hex bytes] in any order, concatenated.
    std::string Data() {
        std::string out;
        bool any = false;
        for (;;) {
            if (Peek().kind == Tok::String) {
                // No commas stand between the pieces: "AB" [00 FF] gives the four bytes 41 42 00
                // FF. A comma ends the data and belongs to the caller.
                out += tokens_[pos_++].text;
            } else if (TakePunct("[")) {
                out += HexBytes();
            } else {
                break;
            }
            any = true;
        }
        // Data has to be present, although an empty string or an empty pair of brackets counts as
        // present.
        if (!any) throw AsmError("expected a string or [hex bytes]");
        return out;
    }

    // Hex bytes up to ']': pairs of digits, blanks between them optional.
    std::string HexBytes() {
        // Digits are joined across tokens before they are paired, so [0a ff], [0aff] and [0 a f f]
        // give the same two bytes.
        std::string digits;
        while (!TakePunct("]")) {
            if (AtEnd()) throw AsmError("expected ']'");
            const Token& t = tokens_[pos_++];
            if (t.kind == Tok::Ident || t.kind == Tok::Number) {
                // The tokenizer reads "0a" as a number and "ff" as a word; both are hex here.
                digits += t.text;
            } else {
                throw AsmError("bad hex byte '" + t.text + "'");
            }
        }
        // The count is checked before pairing, because the loop reads digits[i + 1] and relies on
        // an even length.
        if (digits.size() % 2 != 0) throw AsmError("odd number of hex digits");
        std::string out;
        for (size_t i = 0; i < digits.size(); i += 2) {
            const int hi = HexDigit(digits[i]);
            const int lo = HexDigit(digits[i + 1]);
            if (hi < 0 || lo < 0) throw AsmError("bad hex digits " + digits.substr(i, 2));
            out.push_back(static_cast<char>(hi * 16 + lo));
        }
        return out;
    }

private:
    std::vector<Token> tokens_;
    const std::map<std::string, int>& labels_;
    size_t pos_ = 0;
    bool first_ = true;
};

// ---------------------------------------------------------------------------
// Instruction bytes

class Emitter {
public:
    void B(uint8_t v) { out.push_back(v); }
    // Low byte first: 0x1234 is written as 34 12. D does the same for four bytes.
    void W(uint16_t v) {
        B(uint8_t(v));
        B(uint8_t(v >> 8));
    }
    void D(uint32_t v) {
        for (int s = 0; s < 32; s += 8) B(uint8_t(v >> s));
    }
    void Str(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
    // The NUL is what ends the line for a reader, as no length is written.
    void Sz(const std::string& s) {
        Str(s);
        B(0);
    }
    std::vector<uint8_t> out;
};

// The form letters of the opcode table (script/OpcodeTable.h): B W D V (value) L
// (label word) N T S Z (NUL-terminated lines) X (inline data); "V*8" repeats; a
// trailing "T*" takes as many as are given.
void EmitForm(std::string_view form, Operands& ops, Emitter& e) {
    for (const opcode::FormItem& item : opcode::ParseForm(form)) {
        // A rest item has no upper bound here; the check below ends it when the operands run out,
        // so it may also match none. An item with a count needs that many operands, and a missing
        // one fails in Separator.
        for (int k = 0; item.rest || k < item.repeat; ++k) {
            if (item.rest && ops.AtEnd()) break;
            ops.Separator();
            switch (item.letter) {
                case 'B': e.B(ops.Byte()); break;
                case 'W': e.W(ops.Word()); break;
                case 'D': e.D(ops.Dword()); break;
                case 'V': e.D(ops.Value()); break;
                case 'L': e.W(ops.Label()); break;
                case 'N':
                case 'T':
                case 'S':
                case 'Z': e.Sz(ops.String()); break;
                case 'X': e.Str(ops.Data()); break;
                // This means a wrong letter in the opcode table and not a mistake in the source,
                // so it is no AsmError and Assemble doesn't turn it into a Result.
                default: throw std::logic_error("bad operand form");
            }
        }
    }
}

// Writes the mode byte, eight values, as many further values as the mode calls for and, if
// loopAndTrack is set, two more. The gp flag takes part in choosing the number of extras.
void EmitTransition(Operands& ops, Emitter& e, bool gp, bool loopAndTrack) {
    ops.Separator();
    const uint8_t mode = ops.Byte();
    e.B(mode);
    const int extras = opcode::TransitionExtras(mode, gp);
    EmitForm("V*8", ops, e);
    for (int k = 0; k < extras; ++k) {
        ops.Separator();
        e.D(ops.Value());
    }
    if (loopAndTrack) EmitForm("V V", ops, e);
}

void EmitOnJump(Operands& ops, Emitter& e) {
    ops.Separator();
    e.D(ops.Value());
    // The count byte stands before the labels in the output, so they are collected first. With two
    // labels the operands take 4 + 1 + 4 = 9 bytes.
    std::vector<uint16_t> labels;
    while (!ops.AtEnd()) {
        ops.Separator();
        labels.push_back(ops.Label());
    }
    if (labels.size() > 255) throw AsmError("at most 255 labels");
    e.B(static_cast<uint8_t>(labels.size()));
    for (uint16_t l : labels) e.W(l);
}

// CALC target, a + b * c ...: the operators + - * / % become 0..4; the list ends
// with 0xFF.
void EmitCalc(Operands& ops, Emitter& e) {
    ops.Separator();
    e.W(ops.Word());
    if (!ops.AtEnd()) {
        ops.Separator();
        // The first value gets operator 0, the same as +, so the list is made of uniform operator
        // and value pairs. CALC 3, v1 - 2 writes the word 3, then 0 and v1, 1 and 2, and 0xFF.
        e.B(0);
        e.D(ops.Value());
        static const char* const kOps[] = {"+", "-", "*", "/", "%"};
        while (!ops.AtEnd()) {
            int op = -1;
            // The operator's place in kOps is the byte that gets written, so the order of that
            // array is part of the file format.
            for (int k = 0; k < 5; ++k) {
                if (ops.TakePunct(kOps[k])) op = k;
                if (op >= 0) break;
            }
            if (op < 0) throw AsmError("expected an operator + - * / %");
            e.B(static_cast<uint8_t>(op));
            e.D(ops.Value());
        }
    }
    // The end mark is written even when there is no expression, so CALC 3 alone gives the word 3
    // and 0xFF.
    e.B(0xFF);
}

// IF a == b && c < d goto L | set W = V | end
void EmitIf(Operands& ops, Emitter& e) {
    // The index in this array is the comparison code written to the file: == is 0, < is 1 and !=
    // is 5. Reordering the entries would change the meaning of assembled scripts.
    static const char* const kComparisons[] = {"==", "<", "<=", ">", ">=", "!="};
    ops.Separator();
    for (;;) {
        // One turn writes a value, a comparison, a value and a connector. IF v1 == 2 && v3 < 4
        // goto L becomes v1, 0, 2, 2, v3, 1, 4, 0, L, where the second 2 is the connector for &&.
        e.D(ops.Value());
        int comparison = -1;
        for (int k = 0; k < 6 && comparison < 0; ++k) {
            if (ops.TakePunct(kComparisons[k])) comparison = k;
        }
        if (comparison < 0 && ops.TakePunct("#")) comparison = ops.Byte();  // a raw comparison code
        if (comparison < 0) throw AsmError("expected a comparison");
        e.B(static_cast<uint8_t>(comparison));
        e.D(ops.Value());
        if (ops.TakePunct("&&")) {
            e.B(2);
            continue;
        }
        if (ops.TakeIdent("goto")) {
            e.B(0);
            e.W(ops.Label());
        } else if (ops.TakeIdent("set")) {
            e.B(1);
            e.W(ops.Word());
            ops.Expect("=");
            e.D(ops.Value());
        } else {
            // The word end may be left out. Anything else that stands here remains unread and is
            // reported by Finish.
            ops.TakeIdent("end");
            e.B(255);
        }
        return;
    }
}

// SP pattern, first:[mask bytes], ... (ended by 0xFF); or SP pattern, [raw bytes].
void EmitPattern(Operands& ops, Emitter& e) {
    ops.Separator();
    e.B(ops.Byte());
    ops.Separator();
    // The raw form is copied as it stands, without counts and without the closing 0xFF, so the
    // source has to supply them itself.
    if (ops.PeekPunct("[") || ops.Peek().kind == Tok::String) {
        e.Str(ops.Data());
        return;
    }
    // The comma after the pattern number is already taken, so this local flag keeps the loop from
    // asking for another one before the first mask.
    bool first = true;
    while (!ops.AtEnd()) {
        if (!first) ops.Expect(",");
        first = false;
        // Each entry is a start word, a length word and the mask bytes. SP 1, 5:[ff 00] gives 01,
        // 05 00, 02 00, ff 00 and the closing ff.
        e.W(ops.Word());
        ops.Expect(":");
        ops.Expect("[");
        const std::string mask = ops.HexBytes();
        e.W(static_cast<uint16_t>(mask.size()));
        e.Str(mask);
    }
    e.B(0xFF);
}

// W count, then the names as NUL-terminated lines.
void EmitCountedLines(Operands& ops, Emitter& e) {
    // The lines are collected first because their count is written ahead of them. No lines at all
    // is accepted and gives a count of 0.
    std::vector<std::string> lines;
    while (!ops.AtEnd()) {
        ops.Separator();
        lines.push_back(ops.String());
    }
    e.W(static_cast<uint16_t>(lines.size()));
    for (const std::string& l : lines) e.Sz(l);
}

void EmitExt(Operands& ops, Emitter& e) {
    ops.Separator();
    const uint8_t sub = ops.Byte();
    e.B(sub);
    // The sub-code chooses the operands that follow. One without a case takes none, so operands
    // written after it are rejected by Finish.
    switch (sub) {
        case 1: EmitForm("V V", ops, e); break;
        case 2: EmitForm("V", ops, e); break;
        case 3: {
            ops.Separator();
            const uint8_t kind = ops.Byte();
            e.B(kind);
            static const char* const kForms[] = {"V*5", "V*4", "V*4", "V"};
            // A kind of 4 or more is written without any values; the test also keeps the index
            // within the table.
            if (kind < 4) EmitForm(kForms[kind], ops, e);
            break;
        }
        case 4: EmitForm("V*7", ops, e); break;
        case 5: EmitForm("V*4", ops, e); break;
        case 6: EmitForm("V*5", ops, e); break;
        case 7: EmitForm("V V", ops, e); break;
        case 8:
            EmitForm("V", ops, e);
            EmitCountedLines(ops, e);
            break;
        default: break;
    }
}

void EmitVoc(Operands& ops, Emitter& e) {
    EmitForm("V", ops, e);
    EmitCountedLines(ops, e);
}

// The text of PM, PMP and MPM: `text "..."` is compiled message text; anything else
// is inline data as it stands (streams broken on purpose).
void EmitTextStream(Operands& ops, Emitter& e, textstream::StreamKind kind, bool padded) {
    if (!ops.TakeIdent("text")) {
        e.Str(ops.Data());
        return;
    }
    // The compiler gets the text before conversion, unlike the Data path above, which writes bytes
    // that are already CP932.
    const CompiledText compiled = CompileText(ops.Utf8Strings(), kind);
    if (!compiled.ok) throw AsmError(compiled.error);
    e.out.insert(e.out.end(), compiled.bytes.begin(), compiled.bytes.end());
    // PM and PMP pass one byte less than follows their window byte
    // (scenario::InlineTextLength): the pad keeps the stream whole.
    if (padded) e.B(0);
}

// PM w, text; PMP w, text.
void EmitMessage(Operands& ops, Emitter& e) {
    EmitForm("B", ops, e);
    ops.Separator();
    EmitTextStream(ops, e, textstream::StreamKind::Message, true);
}

// MPM w, mode, text: mode 0 is the preamble, 1..31 a line.
void EmitMultiLine(Operands& ops, Emitter& e) {
    // Unlike EmitMessage this adds no pad byte, and it writes a mode byte between the window and
    // the text.
    EmitForm("B", ops, e);
    ops.Separator();
    const uint8_t mode = ops.Byte();
    e.B(mode);
    ops.Separator();
    // The limit holds for compiled text only; inline data may go with any mode byte.
    if (ops.PeekIdent("text") && mode > 31)
        throw AsmError("MPM line " + std::to_string(mode) + " is not 1..31");
    const auto kind =
        mode == 0 ? textstream::StreamKind::MultiLinePreamble : textstream::StreamKind::MultiLineLine;
    EmitTextStream(ops, e, kind, false);
}

// OP opcode, b:1, w:2, d:3, v:v5, l:label, n:"name", s:"line", x:[hex]...
void EmitTyped(Operands& ops, Emitter& e) {
    // The source names each operand's type, so nothing is compared with the opcode table and an
    // instruction can be given operands its own row doesn't allow.
    while (!ops.AtEnd()) {
        ops.Separator();
        if (ops.Peek().kind != Tok::Ident) throw AsmError("expected a typed operand such as b:1");
        const std::string type = ops.Peek().text;
        ops.TakeIdent(type.c_str());
        ops.Expect(":");
        if (type == "b")
            e.B(ops.Byte());
        else if (type == "w")
            e.W(ops.Word());
        else if (type == "d")
            e.D(ops.Dword());
        else if (type == "v")
            e.D(ops.Value());
        else if (type == "l")
            e.W(ops.Label());
        else if (type == "n" || type == "t" || type == "s" || type == "z")
            e.Sz(ops.String());
        else if (type == "x")
            e.Str(ops.Data());
        else
            throw AsmError("unknown operand type " + type);
    }
}

// ---------------------------------------------------------------------------
// The file

struct FileSettings {
    // These are the values of a source without directives. A directive may stand on any line,
    // since the header is put together after the last one has been read.
    std::string magic{scenario::kMagic, scenario::kMagicSize};
    uint16_t kind = scenario::kKindPlayable;
    uint8_t scrambleType = scenario::kScrambleByte;
    // Kept apart from scrambleType, so the type named in the header and the key really applied can
    // differ.
    uint8_t xorKey = scenario::kScrambleByte;
    uint8_t reserved = 0;
    // Left empty, the size is worked out from the number of labels; a directive replaces it with
    // any value, including 0.
    std::optional<uint32_t> headerSize;
    std::optional<size_t> truncate;
    std::vector<uint32_t> extraLabels;
};

// Instruction length: one byte up to 127, else 0x80|high, low.
void AppendInstruction(std::vector<uint8_t>& code, uint8_t op, const std::vector<uint8_t>& operands) {
    // The stored length counts the opcode and the length bytes too. With 125 operand bytes it is
    // 127 and fits one byte; with 126 the long form is needed, which makes it 129, written as 80
    // 81.
    const size_t shortLength = operands.size() + 2;
    code.push_back(op);
    if (shortLength <= scenario::kShortLengthMax) {
        code.push_back(static_cast<uint8_t>(shortLength));
    } else {
        const size_t length = operands.size() + 3;
        if (length > scenario::kLongLengthMax) throw AsmError("instruction longer than 32767 bytes");
        code.push_back(static_cast<uint8_t>(0x80 | (length >> 8)));
        code.push_back(static_cast<uint8_t>(length & 0xFF));
    }
    code.insert(code.end(), operands.begin(), operands.end());
}

std::vector<std::string_view> SplitLines(std::string_view source) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The test allows start to equal the size, so text after the last newline is still taken and
    // an empty source yields one empty line. The loop ends because start then goes one past the
    // size.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(start, end - start);
        // Removes the carriage return of a CRLF line end. The views point into the source, which
        // has to outlive them.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A label definition "name:" at the start of a line; the rest of the line after it.
std::optional<std::string> LabelAt(std::string_view line, std::string_view& rest) {
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // A directive can't be mistaken for a label, because a dot doesn't start an identifier here.
    if (i >= line.size() || !IsIdentStart(line[i])) return std::nullopt;
    size_t j = i;
    while (j < line.size() && IsIdentChar(line[j])) ++j;
    // The colon has to follow the name directly. When the result is empty, rest is left untouched,
    // and the second pass relies on that.
    if (j >= line.size() || line[j] != ':') return std::nullopt;
    rest = line.substr(j + 1);
    return std::string(line.substr(i, j - i));
}

// No range is checked here; the callers cast the result to the width of their field.
int64_t DirectiveNumber(Operands& ops) {
    const int64_t n = ops.Number();
    ops.Finish();
    return n;
}

void Directive(const std::string& name, Operands& ops, FileSettings& file, std::vector<uint8_t>& code) {
    if (name == ".magic") {
        file.magic = ops.String();
        ops.Finish();
    } else if (name == ".kind") {
        if (ops.TakeIdent("playable"))
            file.kind = scenario::kKindPlayable;
        else if (ops.TakeIdent("debug"))
            file.kind = scenario::kKindDebug;
        else
            file.kind = static_cast<uint16_t>(ops.Word());
        ops.Finish();
    } else if (name == ".scramble") {
        file.scrambleType = static_cast<uint8_t>(DirectiveNumber(ops));
    } else if (name == ".xor") {
        file.xorKey = static_cast<uint8_t>(DirectiveNumber(ops));
    } else if (name == ".reserved") {
        file.reserved = static_cast<uint8_t>(DirectiveNumber(ops));
    } else if (name == ".headersize") {
        file.headerSize = static_cast<uint32_t>(DirectiveNumber(ops));
    } else if (name == ".truncate") {
        file.truncate = static_cast<size_t>(DirectiveNumber(ops));
    } else if (name == ".label") {
        // Stores an offset just as written. These entries are placed behind the labels defined by
        // name: after three named labels the first one is number 3, reached as @3.
        file.extraLabels.push_back(static_cast<uint32_t>(DirectiveNumber(ops)));
    } else if (name == ".bytes") {
        // The bytes enter the code without an opcode or length. They still count towards its size,
        // so labels defined later move with them.
        const std::string bytes = ops.Data();
        ops.Finish();
        code.insert(code.end(), bytes.begin(), bytes.end());
    } else {
        throw AsmError("unknown directive " + name);
    }
}

std::vector<uint8_t> AssembleChecked(std::string_view source) {
    const std::vector<std::string_view> lines = SplitLines(source);
    // Label numbers follow the order of definition, so forward jumps need only the
    // names gathered first; the offsets come with the code.
    std::map<std::string, int> labelIndex;
    // Declared outside the try block so that the handler can name the line at which either pass
    // stopped.
    int lineNo = 0;
    try {
        for (std::string_view line : lines) {
            ++lineNo;
            std::string_view rest;
            if (auto name = LabelAt(line, rest)) {
                // The number is the size of the map before the insertion, so labels count from 0.
                // For a repeated name emplace inserts nothing and reports false, which ends the
                // assembly.
                if (!labelIndex.emplace(*name, static_cast<int>(labelIndex.size())).second)
                    throw AsmError("label " + *name + " defined twice");
            }
        }
        FileSettings file;
        std::vector<uint8_t> code;
        // Offsets count from the start of the code and not of the file. The slots are indexed by
        // label number, because the map itself is ordered by name.
        std::vector<uint32_t> labelOffsets(labelIndex.size(), 0);
        lineNo = 0;
        for (std::string_view line : lines) {
            ++lineNo;
            // LabelAt changes rest only when it finds a label, so without one the whole line is
            // used. An instruction may follow a label on the same line.
            std::string_view rest = line;
            if (auto name = LabelAt(line, rest))
                labelOffsets[labelIndex[*name]] = static_cast<uint32_t>(code.size());
            std::vector<Token> tokens = Tokenize(rest);
            // Blank lines, comments and lines that hold just a label end here, after the label's
            // offset has been noted.
            if (tokens.empty()) continue;
            if (tokens[0].kind != Tok::Ident) throw AsmError("expected a mnemonic");
            const std::string head = tokens[0].text;
            tokens.erase(tokens.begin());
            Operands ops(std::move(tokens), labelIndex);
            if (head[0] == '.') {
                Directive(head, ops, file, code);
                continue;
            }
            // Operands go to an emitter of their own first, because the length in front of them is
            // known only once they are complete.
            Emitter e;
            uint8_t op = 0;
            if (head == "OP") {
                ops.Separator();
                // With OP the opcode is a plain number that isn't looked up, so values missing
                // from the table can be written too.
                op = static_cast<uint8_t>(ops.Ranged(0, 255, "opcode"));
                EmitTyped(ops, e);
            } else {
                const OpcodeRow* row = OpcodeTable::Find(head);
                if (!row) throw AsmError("unknown mnemonic " + head);
                op = row->op;
                // Mnemonics with a fixed operand list go through EmitForm alone; the other kinds
                // have counts, end marks or a syntax that a form can't describe.
                switch (row->kind) {
                    case OperandKind::Plain: EmitForm(row->form, ops, e); break;
                    case OperandKind::OnJump: EmitOnJump(ops, e); break;
                    case OperandKind::Calc: EmitCalc(ops, e); break;
                    case OperandKind::If: EmitIf(ops, e); break;
                    case OperandKind::Pattern: EmitPattern(ops, e); break;
                    case OperandKind::Voc: EmitVoc(ops, e); break;
                    case OperandKind::Ext: EmitExt(ops, e); break;
                    case OperandKind::Gp: EmitTransition(ops, e, true, false); break;
                    case OperandKind::Gpi: EmitTransition(ops, e, false, true); break;
                    case OperandKind::Gpo: EmitTransition(ops, e, false, false); break;
                    case OperandKind::Message: EmitMessage(ops, e); break;
                    case OperandKind::MultiLine: EmitMultiLine(ops, e); break;
                }
                // Their text is taken from the rest of a short-form instruction only.
                if ((op == 0x15 || op == 0x25) && e.out.size() + 2 > scenario::kShortLengthMax)
                    throw AsmError(head + " must stay within 127 bytes: its text is too long");
            }
            // Checked before the instruction is appended, so one line yields one complete
            // instruction or an error.
            ops.Finish();
            AppendInstruction(code, op, e.out);
        }

        labelOffsets.insert(labelOffsets.end(), file.extraLabels.begin(), file.extraLabels.end());
        Emitter out;
        out.Str(file.magic);
        // The size covers this field, the four bytes after it and the label table, but not the
        // magic: three labels give 8 + 12 = 20.
        out.D(file.headerSize.value_or(static_cast<uint32_t>(8 + 4 * labelOffsets.size())));
        out.B(static_cast<uint8_t>(file.kind >> 8));  // the kind is stored big-endian
        out.B(static_cast<uint8_t>(file.kind));
        out.B(file.scrambleType);
        out.B(file.reserved);
        for (uint32_t offset : labelOffsets) out.D(offset);
        out.out.insert(out.out.end(), code.begin(), code.end());
        // The start is taken from the magic's real length, so a .magic of another length moves it
        // along. The key is applied whatever scrambleType says, and a key of 0 leaves the bytes as
        // they are.
        for (size_t i = file.magic.size() + scenario::kHeaderFieldsSize; i < out.out.size(); ++i)
            out.out[i] ^= file.xorKey;
        // Cutting comes last and so works on the finished file, header included. A limit at or
        // above the size changes nothing, as the file is never lengthened.
        if (file.truncate && *file.truncate < out.out.size()) out.out.resize(*file.truncate);
        return out.out;
    } catch (const AsmError& error) {
        // Adds the number of the line being read and throws the same type again, which Assemble is
        // waiting for.
        throw AsmError("line " + std::to_string(lineNo) + ": " + error.what());
    }
}

}  // namespace

// A mistake in the source comes back as an error text instead of an exception, and no bytes are
// stored then, because the assignment is never reached.
Result Assemble(std::string_view source) {
    Result result;
    try {
        result.bytes = AssembleChecked(source);
        result.ok = true;
    } catch (const AsmError& error) {
        result.error = error.what();
    }
    return result;
}

// For callers who would rather have an exception than test a result; the message keeps its line
// number.
std::vector<uint8_t> AssembleOrThrow(std::string_view source) {
    Result result = Assemble(source);
    if (!result.ok) throw std::runtime_error(result.error);
    return std::move(result.bytes);
}

}  // namespace tlasm
