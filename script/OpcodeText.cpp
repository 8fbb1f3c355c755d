/*
 * Turns instruction bytes into assembler text, and writes that text to stderr for the opcode
 * trace. The header reader splits off opcode and length; the formatter then looks up the opcode's
 * row and reads the operands through a Cursor, while a Writer collects one text part per operand
 * and joins them. A readable form counts only if it uses the operands exactly to their end, and
 * text is kept as characters only if it converts back to the same bytes. Where that fails, callers
 * step down to plainer forms: the trace tries message markup, then message bytes as data, then the
 * raw operands.
 */
#include "script/OpcodeText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/TextCodec.h"
#include "script/OpcodeTable.h"
#include "script/ScenarioFormat.h"
#include "script/ScriptValue.h"

namespace opcode {
namespace {

using textstream::ItemKind;
using textstream::StreamKind;

// Declared ahead because TextStreamOperand needs it before its definition further down.
std::string QuoteUtf8(std::string_view utf8);

// Operand bytes read front to back; every read fails rather than pass the end.
class Cursor {
public:
    // Only a view is kept, so the bytes must outlive the cursor. Copying a cursor copies the
    // position too, which gives a cheap look-ahead; Pattern depends on this.
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // The subtraction cannot wrap as long as pos_ stays within the bytes. The reads check before
    // they advance, and Take leaves that check to its caller.
    size_t Left() const { return bytes_.size() - pos_; }
    // Needs at least one byte left; check Left or AtEnd first.
    uint8_t PeekByte() const { return bytes_[pos_]; }
    // A failed read leaves both the output and the position as they were. The same holds for Word,
    // Dword and String.
    bool Byte(uint32_t& out) {
        if (Left() < 1) return false;
        out = bytes_[pos_++];
        return true;
    }
    bool Word(uint32_t& out) {
        if (Left() < 2) return false;
        // Low byte first: 34 12 reads as 0x1234.
        out = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8;
        pos_ += 2;
        return true;
    }
    bool Dword(uint32_t& out) {
        if (Left() < 4) return false;
        out = 0;
        // The cast keeps the shift unsigned, so a fourth byte of 0x80 or more does not land in the
        // sign bit of an int. 78 56 34 12 reads as 0x12345678.
        for (int k = 0; k < 4; ++k) out |= uint32_t(bytes_[pos_ + k]) << (8 * k);
        pos_ += 4;
        return true;
    }
    // The bytes up to a NUL; the NUL is consumed. False when there is none.
    bool String(std::string_view& out) {
        for (size_t i = pos_; i < bytes_.size(); ++i) {
            if (bytes_[i] == 0) {
                // The view points into the operand bytes, without a copy. 41 42 00 gives a view of
                // length 2 and moves the position by 3; a NUL at once gives an empty string, which
                // is a success.
                out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), i - pos_);
                pos_ = i + 1;
                return true;
            }
        }
        return false;
    }
    // The caller must make sure that n is no more than Left(), since subspan does not check it.
    std::span<const uint8_t> Take(size_t n) {
        const std::span<const uint8_t> part = bytes_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    std::span<const uint8_t> Rest() { return Take(Left()); }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// The operands of one instruction, joined by commas when written.
class Writer {
public:
    // Both arguments are held by reference and must outlive the writer. Reads made here move the
    // caller's cursor, which is how FormatInstruction can tell afterwards whether operands were
    // left over.
    Writer(Cursor& in, const FormatOptions& options) : in_(in), options_(options) {}

    void Add(std::string operand) { parts_.push_back(std::move(operand)); }
    // Valid only after an Add. TypedForm may call it because a successful Letter adds exactly one
    // part.
    std::string& LastPart() { return parts_.back(); }
    std::string Joined() const {
        std::string out;
        for (size_t i = 0; i < parts_.size(); ++i) out += (i ? ", " : "") + parts_[i];
        return out;
    }

    std::string Label(uint32_t n) const {
        // The label number was read as a two-byte word, so the narrowing loses nothing. Without a
        // naming callback, label 12 is written as @12.
        if (options_.labelName) return options_.labelName(static_cast<uint16_t>(n));
        return "@" + std::to_string(n);
    }

    // One operand of a plain form letter.
    bool Letter(char letter) {
        uint32_t n = 0;
        std::string_view s;
        switch (letter) {
            case 'B':
                if (!in_.Byte(n)) return false;
                Add(std::to_string(n));
                return true;
            case 'W':
                if (!in_.Word(n)) return false;
                Add(std::to_string(n));
                return true;
            case 'D':
                if (!in_.Dword(n)) return false;
                Add(std::to_string(n));
                return true;
            case 'V':
                if (!in_.Dword(n)) return false;
                Add(FormatValue(n));
                return true;
            case 'L':
                if (!in_.Word(n)) return false;
                Add(Label(n));
                return true;
            case 'N':
            case 'T':
            case 'S':
            case 'Z':
                if (!in_.String(s)) return false;
                Add(QuoteString(s));
                return true;
            case 'X':
                if (in_.AtEnd()) return false;  // inline data is never empty
                // Inline data swallows all that is left, so X has to be the last letter of a form.
                Add(FormatData(in_.Rest()));
                return true;
            default: return false;
        }
    }

    // The letters of a form string: "B V*8", a trailing "T*" as many as are left.
    bool Form(std::string_view form) {
        for (const opcode::FormItem& item : opcode::ParseForm(form)) {
            // For an open-ended item the loop condition stays true, and only the end of the input
            // or a failed read stops it. It does stop, because each successful read consumes at
            // least one byte, if only a NUL. With "B B T T*", the bytes 01 02 61 00 62 00 give 1,
            // 2, "a", "b".
            for (int k = 0; item.rest || k < item.repeat; ++k) {
                if (item.rest && in_.AtEnd()) break;
                if (!Letter(item.letter)) return false;
            }
        }
        return true;
    }

    Cursor& in() { return in_; }
    const FormatOptions& options() const { return options_; }

private:
    Cursor& in_;
    const FormatOptions& options_;
    std::vector<std::string> parts_;
};

// The count byte is checked against the operands but not written: the number of labels in the text
// already tells it. A count of 2 with labels 3 and 4 gives the value followed by @3, @4, and a
// count of 0 gives the value alone.
bool OnJump(Writer& w) {
    uint32_t count = 0;
    if (!w.Letter('V') || !w.in().Byte(count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
        if (!w.Letter('L')) return false;
    }
    return true;
}

// CALC target, a + b * c: operators 0..4; the first pair carries operator 0; 0xFF ends.
bool Calc(Writer& w) {
    static const char* const kOperators[] = {"+", "-", "*", "/", "%"};
    Cursor& in = w.in();
    if (!w.Letter('W')) return false;
    std::string expression;
    for (bool first = true;; first = false) {
        uint32_t op = 0;
        if (!in.Byte(op)) return false;
        // The end mark has to be tested before the range check below, which would otherwise refuse
        // it as an operator above 4.
        if (op == 0xFF) break;
        // The text shows no operator before the first value, so a first pair with another operator
        // than 0 is refused rather than silently lost.
        if (op > 4 || (first && op != 0)) return false;
        uint32_t value = 0;
        if (!in.Dword(value)) return false;
        // The pairs {0, 10} and {2, 3} build "10 * 3". The expression grows as one string, so it
        // becomes a single operand without commas inside.
        expression +=
            first ? FormatValue(value) : std::string(" ") + kOperators[op] + " " + FormatValue(value);
    }
    if (!expression.empty()) w.Add(expression);
    return true;
}

// IF a == b && c < d goto L | set W = V | (nothing: connector 255)
bool If(Writer& w) {
    static const char* const kComparisons[] = {"==", "<", "<=", ">", ">=", "!="};
    Cursor& in = w.in();
    std::string condition;
    for (;;) {
        uint32_t a = 0, comparison = 0, b = 0, connector = 0;
        // One comparison takes 4 + 1 + 4 + 1 = 10 bytes. The short-circuit keeps the reads in that
        // order and stops at the first that fails.
        if (!in.Dword(a) || !in.Byte(comparison) || !in.Dword(b) || !in.Byte(connector)) return false;
        // An unknown comparison is still written, by number: 6 becomes #6. An unknown connector
        // fails instead, because it decides what follows and how many bytes to read.
        condition += FormatValue(a) + " " +
                     (comparison < 6 ? kComparisons[comparison] : "#" + std::to_string(comparison)) + " " +
                     FormatValue(b);
        if (connector == 2) {
            condition += " && ";
            continue;
        }
        uint32_t target = 0, value = 0;
        if (connector == 0) {
            if (!in.Word(target)) return false;
            condition += " goto " + w.Label(target);
        } else if (connector == 1) {
            if (!in.Word(target) || !in.Dword(value)) return false;
            condition += " set " + std::to_string(target) + " = " + FormatValue(value);
        } else if (connector != 255) {
            return false;
        }
        break;
    }
    w.Add(condition);
    return true;
}

// SP pattern, first:[mask], ... ended by 0xFF; what does not read so is raw data.
bool Pattern(Writer& w) {
    Cursor& in = w.in();
    if (!w.Letter('B')) return false;
    if (in.AtEnd()) return false;
    // The groups are read on a copy, so the real cursor still stands at their start if the attempt
    // fails and everything has to be written as data.
    Cursor groups = in;
    std::vector<std::string> parts;
    bool grouped = true;
    for (;;) {
        // 0xFF ends the list only as the very last byte. Anywhere else it is taken as the low byte
        // of the next group's first number.
        if (groups.Left() == 1 && groups.PeekByte() == 0xFF) break;
        uint32_t first = 0, count = 0;
        if (!groups.Word(first) || !groups.Word(count) || groups.Left() < count) {
            grouped = false;
            break;
        }
        // The bytes 05 00 02 00 f0 0f ff give the single part 5:[f0 0f]. The mask length is not
        // written, since the hex shows it.
        parts.push_back(std::to_string(first) + ":" + FormatHex(groups.Take(count)));
    }
    // A lone end mark yields no group at all, so it also goes out as data, here [ff].
    if (!grouped || parts.empty()) {
        w.Add(FormatData(in.Rest()));
        return true;
    }
    // The copy has read the groups but the real cursor has not moved. Without this step the bytes
    // would count as left over and the instruction would be refused.
    in.Rest();
    for (std::string& part : parts) w.Add(std::move(part));
    return true;
}

// A W count, then that many lines.
bool CountedLines(Writer& w) {
    uint32_t count = 0;
    if (!w.in().Word(count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
        if (!w.Letter('Z')) return false;
    }
    return true;
}

bool Ext(Writer& w) {
    uint32_t sub = 0;
    if (!w.in().Byte(sub)) return false;
    w.Add(std::to_string(sub));
    switch (sub) {
        case 1: return w.Form("V V");
        case 2: return w.Form("V");
        case 3: {
            uint32_t kind = 0;
            if (!w.in().Byte(kind)) return false;
            w.Add(std::to_string(kind));
            static const char* const kForms[] = {"V*5", "V*4", "V*4", "V"};
            // A kind from 4 up succeeds with whatever follows still unread, and the same goes for
            // an unknown sub-operation below. The end check in FormatInstruction then accepts the
            // instruction only if nothing follows.
            return kind < 4 ? w.Form(kForms[kind]) : true;
        }
        case 4: return w.Form("V*7");
        case 5: return w.Form("V*4");
        case 6: return w.Form("V*5");
        case 7: return w.Form("V V");
        case 8: return w.Form("V") && CountedLines(w);
        default: return true;
    }
}

// Shared by the three transition instructions. The gp flag chooses which modes carry extra values,
// and loopAndTrack adds two closing values. GPI in mode 15 reads 1 + 32 + 8 + 8 = 49 bytes and
// writes 13 parts.
bool Transition(Writer& w, bool gp, bool loopAndTrack) {
    uint32_t mode = 0;
    if (!w.in().Byte(mode)) return false;
    w.Add(std::to_string(mode));
    if (!w.Form("V*8")) return false;
    for (int k = opcode::TransitionExtras(static_cast<int>(mode), gp); k > 0; --k) {
        if (!w.Letter('V')) return false;
    }
    return !loopAndTrack || w.Form("V V");
}

// The text of PM, PMP (padded with one NUL the engine never passes on) and MPM.
// Readable: `text "markup"`, or false when the markup cannot say the stream.
// Otherwise the bytes as inline data.
bool TextStreamOperand(Writer& w, StreamKind kind, bool padded, bool readable) {
    // Everything is taken before the checks, so on success the cursor is at its end in either
    // form.
    const std::span<const uint8_t> rest = w.in().Rest();
    if (!readable) {
        if (rest.empty()) return false;
        w.Add(FormatData(rest));
        return true;
    }
    std::string markup;
    // A missing pad byte makes the readable form fail, because the markup has no way to show its
    // absence. The data form above keeps the pad byte among its bytes.
    if (padded && (rest.empty() || rest.back() != 0)) return false;
    if (!FormatTextStream(padded ? rest.first(rest.size() - 1) : rest, kind, markup)) return false;
    w.Add("text " + QuoteUtf8(markup));
    return true;
}

// Chooses the reader by the row's kind; only Plain rows use the form string. False means that this
// form cannot express the operands, and parts already collected in the writer must then be
// discarded.
bool Operands(const OpcodeRow& row, Writer& w) {
    switch (row.kind) {
        case OperandKind::Plain: return w.Form(row.form);
        case OperandKind::OnJump: return OnJump(w);
        case OperandKind::Calc: return Calc(w);
        case OperandKind::If: return If(w);
        case OperandKind::Pattern: return Pattern(w);
        case OperandKind::Voc: return w.Letter('V') && CountedLines(w);
        case OperandKind::Ext: return Ext(w);
        case OperandKind::Gp: return Transition(w, true, false);
        case OperandKind::Gpi: return Transition(w, false, true);
        case OperandKind::Gpo: return Transition(w, false, false);
        case OperandKind::Message:
            return w.Letter('B') && TextStreamOperand(w, StreamKind::Message, true, w.options().messageText);
        case OperandKind::MultiLine: {
            uint32_t mode = 0;
            if (!w.Letter('B') || !w.in().Byte(mode)) return false;
            w.Add(std::to_string(mode));
            const StreamKind kind = mode == 0 ? StreamKind::MultiLinePreamble : StreamKind::MultiLineLine;
            // A mode above 31 is written as data even when readable text was asked for.
            return TextStreamOperand(w, kind, false, w.options().messageText && mode <= 31);
        }
    }
    return false;
}

// The typed operands of `OP` (b:1, v:v5, ...): one letter each, no repeats.
bool TypedForm(std::string_view form, Writer& w) {
    for (char letter : form) {
        if (letter == ' ') continue;
        // Only capital letters and spaces are accepted, so a form with a star or a repeat count
        // fails here.
        if (letter < 'A' || letter > 'Z') return false;
        if (!w.Letter(letter)) return false;
        // The part just added gets its type in front: a V operand written as v5 becomes v:v5.
        w.LastPart().insert(0, std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":");
    }
    return true;
}

// In CP932 the two lead ranges leave a gap from 0xA1 to 0xDF, where the single-byte katakana of
// IsKana lie. Trail bytes reach down into ASCII, 0x5C for a backslash among them, so text has to
// be walked character by character.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Bytes of one CP932 character that may stand in a string as text, or 0.
size_t TextCharAt(std::string_view s, size_t i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b >= 0x20 && b < 0x7F) return 1;
    if (IsKana(b)) return 1;
    if (IsLead(b) && i + 1 < s.size() && IsTrail(static_cast<uint8_t>(s[i + 1]))) return 2;
    return 0;
}

size_t CountQuestionMarks(std::string_view s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), '?'));
}

// True when the CP932 text converts to UTF-8 and back to the same bytes.
bool ConvertsBack(std::string_view cp932, std::string& utf8) {
    utf8 = plat::Cp932ToUtf8(cp932);
    // The codec writes '?' for what it cannot convert; CP932 has '?' only as itself.
    return CountQuestionMarks(utf8) == CountQuestionMarks(cp932) && plat::Utf8ToCp932(utf8) == cp932;
}

// CP932 characters as UTF-8 where they come back the same, else as \x escapes;
// false when an escape was needed.
bool AppendConverted(std::string_view cp932, std::string& out) {
    if (cp932.empty()) return true;
    std::string utf8;
    if (ConvertsBack(cp932, utf8)) {
        out += utf8;
        return true;
    }
    // Character by character, so one odd character does not turn the rest to escapes.
    bool whole = true;
    for (size_t i = 0; i < cp932.size();) {
        const size_t n = TextCharAt(cp932, i);
        // A byte that is no character is taken alone, so the loop moves on by at least one byte
        // each time.
        const std::string_view one = cp932.substr(i, n ? n : 1);
        if (n && ConvertsBack(one, utf8)) {
            out += utf8;
        } else {
            whole = false;
            for (char c : one) {
                char hex[8];
                // The cast matters where char is signed: without it 0x85 would be printed as
                // ffffff85 and overrun the two digits.
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<uint8_t>(c));
                out += hex;
            }
        }
        i += one.size();
    }
    return whole;
}

// UTF-8 text as an assembler string.
std::string QuoteUtf8(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Appends the tag for one control code. A code or value the markup cannot express leaves markup
// alone and clears ok; ok is never set back to true here, so an earlier failure stands.
void AppendCodeText(const textstream::TextItem& item, std::string& markup, bool& ok) {
    auto number = [](uint32_t n) { return std::to_string(n); };
    switch (item.code) {
        case textstream::kIndentOff: markup += "{noindent}"; return;
        case textstream::kColour:
            markup += "{color " + number(item.slot) + " " + number(item.red) + " " + number(item.green) +
                      " " + number(item.blue) + "}";
            return;
        case textstream::kClickWait: markup += "{wait}"; return;
        case textstream::kPageBreak: markup += "{page}"; return;
        case textstream::kDrawName: markup += "{name " + number(item.slot) + "}"; return;
        case textstream::kClose: markup += "{close}"; return;
        case textstream::kNewLine: markup += "\n"; return;
        case textstream::kReadCheck: {
            const uint32_t word = item.value;
            const int32_t n = ScriptValueNumber(word);
            // Random words, negative numbers and variable numbers above 0xFFFF have no form in
            // this tag. What passes is written as {read 12} or, for a variable, {read v12}.
            if (ScriptValueIsRandom(word) || n < 0 || (ScriptValueIsVariable(word) && n > 0xFFFF)) break;
            markup +=
                "{read " + std::string(ScriptValueIsVariable(word) ? "v" : "") + std::to_string(n) + "}";
            return;
        }
        case textstream::kTypeName: markup += "{typename " + number(item.slot) + "}"; return;
        case textstream::kTypeNumber:
            markup +=
                "{num " + number(item.variable) + " " + number(item.width) + (item.zeroPad ? " pad}" : "}");
            return;
        case textstream::kAnimStart:
        case textstream::kAnimStop:
        case textstream::kAnimResume: {
            const char* tag = item.code == textstream::kAnimStart  ? "anim"
                              : item.code == textstream::kAnimStop ? "animstop"
                                                                   : "animresume";
            markup += std::string("{") + tag + " " + number(item.first) + " " + number(item.last) + "}";
            return;
        }
        case textstream::kFace: markup += "{face " + number(item.value) + "}"; return;
        case textstream::kLinesStart: markup += "{lines}"; return;
        case textstream::kVoice: {
            const std::string name = plat::Cp932ToUtf8(item.voiceName);
            // A space, brace, quote or backslash in the name would blur where the tag ends or
            // clash with the quoting around the markup, so such a name is refused, as is an empty
            // one.
            if (name.empty() || name.find_first_of(" {}\"\\") != std::string::npos) break;
            markup += "{voice " + name + "}";
            return;
        }
        default: break;
    }
    ok = false;
}

std::string Hex2(uint32_t v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", v);
    return buffer;
}

// Looks for "ops" as a whole entry of a comma-separated list. For "vm,ops" the first pass compares
// "vm", the second starts at 3 and matches. Spaces are not trimmed, and an unset variable means
// off.
bool ReadTraceSetting() {
    const char* value = std::getenv("TALELOOM_TRACE");
    if (!value) return false;
    const std::string_view list(value);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(start, end - start) == "ops") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

// The environment is read once, during static initialisation, so later changes to it have no
// effect. The extern is needed because a const at namespace scope would otherwise be local to this
// source file.
extern const bool g_traceOps = ReadTraceSetting();

// The top bit of the second byte selects a three-byte header, whose 15-bit length has its high
// byte first, unlike the operands. 10 14 is opcode 0x10 with length 20, of which 18 are operands;
// 10 81 20 has length 0x120, or 288. The length is not compared with the bytes available, so the
// caller must do that. On failure the output may be partly filled.
bool ReadHeader(const uint8_t* code, size_t available, InstructionHeader& out) {
    if (available < 2) return false;
    out.op = code[0];
    if (code[1] & 0x80) {
        if (available < 3) return false;
        out.length = uint32_t(code[1] & 0x7F) << 8 | code[2];
        out.headerSize = 3;
    } else {
        out.length = code[1];
        out.headerSize = 2;
    }
    // The length includes the header, so a smaller one is refused. Callers can then subtract the
    // header size without wrapping.
    return out.length >= out.headerSize;
}

// On failure the output string is left untouched, so a caller can try again with other options.
bool FormatInstruction(uint8_t op, std::span<const uint8_t> operands, const FormatOptions& options,
                       std::string& out) {
    Cursor in(operands);
    const OpcodeRow* row = OpcodeTable::Find(op);
    Writer w(in, options);
    // An opcode without a row or without a mnemonic is written by number. Typed operands come
    // first if a row describes them, and remaining bytes follow as data: opcode 0x19 with operands
    // 01 02 becomes OP 0x19, x:[01 02].
    if (!row || !row->mnemonic) {
        if (row && !TypedForm(row->form, w)) return false;
        if (!in.AtEnd()) w.Add("x:" + FormatData(in.Rest()));
        const std::string joined = w.Joined();
        out = "OP " + Hex2(op) + (joined.empty() ? "" : ", " + joined);
        return true;
    }
    // Operands left over would vanish from the text, so the instruction is refused unless they are
    // all used.
    if (!Operands(*row, w) || !in.AtEnd()) return false;
    const std::string joined = w.Joined();
    out = joined.empty() ? std::string(row->mnemonic) : std::string(row->mnemonic) + " " + joined;
    return true;
}

// The last resort: it consults no table and cannot fail, whatever the operands hold.
std::string FormatRaw(uint8_t op, std::span<const uint8_t> operands) {
    std::string out = "OP " + Hex2(op);
    if (!operands.empty()) out += ", x:" + FormatData(operands);
    return out;
}

std::string FormatValue(uint32_t word) {
    const bool random = ScriptValueIsRandom(word);
    const int32_t n = ScriptValueNumber(word);
    if (ScriptValueIsVariable(word)) {
        // A variable with a negative number has no v notation, so the whole word is written in hex
        // and no bit is lost. The other words come out as 5, ?5, v5 or ?v5.
        if (n < 0) {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "word(0x%08X)", word);
            return buffer;
        }
        return std::string(random ? "?v" : "v") + std::to_string(n);
    }
    std::string text = random ? "?" : "";
    text += std::to_string(n);
    return text;
}

// Takes CP932 bytes and returns a quoted UTF-8 literal. ASCII is copied with quotes and
// backslashes escaped, runs of higher bytes are converted, and what remains becomes \x escapes.
std::string QuoteString(std::string_view cp932) {
    std::string out = "\"";
    size_t i = 0;
    while (i < cp932.size()) {
        const auto b = static_cast<uint8_t>(cp932[i]);
        if (b >= 0x20 && b < 0x7F) {
            if (b == '"' || b == '\\') out += '\\';
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b == '\n' || b == '\r' || b == '\t') {
            out += b == '\n' ? "\\n" : b == '\r' ? "\\r" : "\\t";
            ++i;
            continue;
        }
        // A run of non-ASCII bytes goes through the codec at once.
        size_t j = i;
        while (j < cp932.size() && static_cast<uint8_t>(cp932[j]) >= 0x80) {
            // Two-byte characters are stepped over whole. In 95 5c the second byte is a trail
            // byte; taken alone it would look like a backslash and be escaped.
            j += TextCharAt(cp932, j) == 2 ? 2 : 1;
        }
        if (j == i) {  // a control byte or a NUL
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
            ++i;
            continue;
        }
        j = std::min(j, cp932.size());
        // The result is ignored on purpose: escapes are allowed in this kind of string, unlike in
        // message markup.
        AppendConverted(cp932.substr(i, j - i), out);
        i = j;
    }
    return out + "\"";
}

std::string FormatHex(std::span<const uint8_t> bytes) {
    std::string out = "[";
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", bytes[i]);
        out += hex;
    }
    return out + "]";
}

// Splits the bytes into strings and hex groups joined by spaces: 01 41 42 43 02 becomes [01] "ABC"
// [02]. With only 41 42 in the middle the whole stays one group, [01 41 42 02]. Empty input gives
// empty text.
std::string FormatData(std::span<const uint8_t> bytes) {
    const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    size_t i = 0;
    size_t binaryStart = 0;
    // Bytes from binaryStart up to the given end are those not yet written. Nothing is added when
    // there are none, as when two strings would meet.
    auto flushBinary = [&](size_t end) {
        if (end > binaryStart)
            out += (out.empty() ? "" : " ") + FormatHex(bytes.subspan(binaryStart, end - binaryStart));
    };
    while (i < s.size()) {
        // Text of at least three bytes that converts cleanly is written as a string,
        // the rest as hex.
        size_t j = i;
        while (j < s.size()) {
            const size_t n = TextCharAt(s, j);
            if (n == 0) break;
            j += n;
        }
        std::string utf8;
        const std::string_view text = s.substr(i, j - i);
        if (text.size() >= 3 && ConvertsBack(text, utf8)) {
            flushBinary(i);
            out += (out.empty() ? "" : " ") + QuoteString(text);
            binaryStart = j;
            i = j;
        } else {
            // The rejected bytes are not written yet. They stay behind binaryStart's position and
            // join the next hex group.
            i = j > i ? j : i + 1;
        }
    }
    flushBinary(s.size());
    return out;
}

// Returns true only if the markup expresses the whole stream. On false the markup may hold a part
// of it and should be dropped.
bool FormatTextStream(std::span<const uint8_t> stream, StreamKind kind, std::string& markup) {
    textstream::TextStreamReader reader(stream.data(), stream.size(), kind);
    markup.clear();
    std::string run;  // CP932 characters of the current run
    bool ok = true;
    // Set when a run starts and cleared by its first character, so it is still true at the end of
    // a run that had none.
    bool empty = false;
    while (ok) {
        const textstream::TextItem item = reader.Next();
        switch (item.kind) {
            case ItemKind::Char: {
                run.append(item.Text());
                empty = false;
                continue;
            }
            case ItemKind::RunStart: empty = true; continue;
            case ItemKind::RunEnd: {
                if (empty) ok = false;  // a run without characters has no markup
                std::string utf8;
                // An escape has no place in markup, so a character that does not convert back
                // makes the whole stream unreadable.
                if (!AppendConverted(run, utf8)) ok = false;
                // A brace opens a tag in the markup, so one in the text is doubled.
                for (char c : utf8) markup += c == '{' ? std::string("{{") : std::string(1, c);
                run.clear();
                continue;
            }
            case ItemKind::Code: AppendCodeText(item, markup, ok); continue;
            case ItemKind::Skipped: ok = false; continue;
            // Characters still waiting here mean that their run was never closed, which counts as
            // failure.
            case ItemKind::End: return ok && run.empty();
        }
    }
    return false;
}

void TraceInstruction(std::string_view scenario, uint32_t pc, const uint8_t* code, size_t codeSize) {
    const size_t available = pc < codeSize ? codeSize - pc : 0;
    // A pc beyond the code is moved to the end of the buffer, so the pointer stays valid to form;
    // available is then 0 and nothing is read through it.
    const uint8_t* at = code + (pc < codeSize ? pc : codeSize);
    InstructionHeader header;
    std::string text;
    // The count is tested before the byte is touched. Zero bytes fail as a header because their
    // length of 0 is below 2, while a real ED, 00 02, passes and is formatted normally below.
    if (available > 0 && at[0] == 0x00 && !ReadHeader(at, available, header)) {
        text = "ED";  // the zero bytes after the code
    } else if (!ReadHeader(at, available, header)) {
        text = "bad header " + FormatHex(std::span<const uint8_t>(at, std::min<size_t>(available, 3)));
    } else {
        // The header's length may reach past the buffer, so the operands are cut at what is there
        // and the line is marked as cut short further down.
        const size_t end = std::min<size_t>(header.length, available);
        const std::span<const uint8_t> operands(at + header.headerSize,
                                                end > header.headerSize ? end - header.headerSize : 0);
        FormatOptions options;
        if (!FormatInstruction(header.op, operands, options, text)) {
            options.messageText = false;
            if (!FormatInstruction(header.op, operands, options, text)) text = FormatRaw(header.op, operands);
        }
        if (end < header.length) text += " ; cut short";
    }
    // The scenario name is a view that need not end in a NUL, so its length is passed along with
    // it.
    std::fprintf(stderr, "[ops] %.*s:%04x  %s\n", static_cast<int>(scenario.size()), scenario.data(), pc,
                 text.c_str());
}

}  // namespace opcode
