/*
 * Turns one UTF-8 text into bytes in a single pass, left to right. CompileText builds a Compiler
 * for the given stream kind, whose loop hands brace tags to Tag and other characters to Character,
 * both appending to one output buffer. Characters gather in a text run that stays open between
 * calls; a control code must close it first, so codes go through StartCode, which also checks that
 * the stream kind admits them. Bad input throws TextError, which CompileText turns into a message
 * with no bytes.
 */
#include "tools/asm/TextCompiler.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "graphics/CompactCharTable.h"
#include "platform/TextCodec.h"
#include "script/ScriptValue.h"

namespace tlasm {
namespace {

using textstream::StreamKind;

// A type of its own lets CompileText catch bad input alone; other exceptions, such as a failed
// allocation, pass through to the caller.
struct TextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string CodePointName(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

const char* KindName(StreamKind kind) {
    switch (kind) {
        case StreamKind::Message: return "a message";
        case StreamKind::MultiLinePreamble: return "the multi-line preamble (MPM mode 0)";
        case StreamKind::MultiLineLine: return "a multi-line line (MPM mode 1..31)";
    }
    return "";
}

// One UTF-8 character at `i`; its bytes are returned and i moves past it.
std::string_view NextUtf8(std::string_view text, size_t& i, char32_t& cp) {
    // Unsigned, because plain char may be signed and bytes from 0x80 up would then fail the
    // comparisons below. Stray continuation bytes and the leads 0xC0 and 0xC1 fall through to the
    // throw.
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0x80)
        throw TextError("text is not valid UTF-8");
    if (i + length > text.size()) throw TextError("text is not valid UTF-8");
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. E3 81 82 starts as 3, becomes 0xC1, then 0x3042.
    cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) throw TextError("text is not valid UTF-8");
        cp = cp << 6 | (c & 0x3F);
    }
    const std::string_view bytes = text.substr(i, length);
    i += length;
    return bytes;
}

// Reads a whole word as an integer within low..high, both included. Base 0 takes the C prefixes,
// so 0x10 is 16 and 010 is 8.
int64_t ParseNumber(const std::string& word, int64_t low, int64_t high, const std::string& tag) {
    size_t used = 0;
    int64_t n = 0;
    try {
        n = std::stoll(word, &used, 0);
    } catch (const std::logic_error&) {
        // Covers both a word with no digits and one too big for 64 bits; zero then fails the
        // whole-word test below, as trailing junk like 12x does.
        used = 0;
    }
    if (word.empty() || used != word.size()) throw TextError("{" + tag + "}: bad number '" + word + "'");
    if (n < low || n > high)
        throw TextError("{" + tag + "}: " + word + " is outside " + std::to_string(low) + ".." +
                        std::to_string(high));
    return n;
}

class Compiler {
public:
    explicit Compiler(StreamKind kind) : kind_(kind) {}

    std::vector<uint8_t> Run(std::string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            // A lone brace opens a tag, even as the last character, where the search for its end
            // then fails. The tag runs to the first closing brace, so its body cannot hold one.
            if (text[i] == '{' && (i + 1 >= text.size() || text[i + 1] != '{')) {
                const size_t close = text.find('}', i);
                if (close == std::string_view::npos) throw TextError("'{' without its '}'");
                Tag(std::string(text.substr(i + 1, close - i - 1)));
                i = close + 1;
                continue;
            }
            if (text[i] == '{') ++i;  // "{{" is a literal brace
            // A raw line break gives the same code as {br}. A carriage return is not handled here
            // and is refused by Character as a control character.
            if (text[i] == '\n') {
                ++i;
                StartCode(textstream::kNewLine, "a new line");
                continue;
            }
            char32_t cp = 0;
            const std::string_view utf8 = NextUtf8(text, i, cp);
            Character(utf8, cp);
        }
        // Text that ends in characters leaves a run open, which still needs its terminator.
        EndRun();
        return std::move(out_);
    }

private:
    void Character(std::string_view utf8, char32_t cp) {
        if (cp < 0x20 || cp == 0x7F) throw TextError("control character " + CodePointName(cp) + " in text");
        if (kind_ == StreamKind::MultiLinePreamble)
            throw TextError("text cannot stand in " + std::string(KindName(kind_)));
        const std::string sjis = plat::Utf8ToCp932(utf8);
        // A question mark coming back for some other character means the conversion had to
        // substitute; a real question mark passes.
        if (sjis.empty() || (sjis == "?" && cp != '?') || sjis.size() > 2)
            throw TextError(CodePointName(cp) + " has no CP932 form");
        // The run opens only once the character has passed its checks, and neighbours share it: AB
        // gives kTextRun, prefix, A, prefix, B, and later a 0.
        if (!inRun_) {
            out_.push_back(textstream::kTextRun);
            inRun_ = true;
        }
        const auto lead = static_cast<uint8_t>(sjis[0]);
        if (sjis.size() == 1) {
            // Every half-width byte carries the prefix: a bare one would read as a
            // table code or as the lead of a double-byte character.
            out_.push_back(textstream::kHalfWidthPrefix);
            out_.push_back(lead);
            return;
        }
        const auto trail = static_cast<uint8_t>(sjis[1]);
        // Zero means the pair has no compact code, so it goes out as its two CP932 bytes.
        const uint8_t code = CompactCharTable::CodeFor(lead, trail);
        if (code == 0) {
            out_.push_back(lead);
            out_.push_back(trail);
        } else {
            // The two codes that mean something else in a run go behind the escape.
            if (code == textstream::kEscape || code == textstream::kHalfWidthPrefix)
                out_.push_back(textstream::kEscape);
            out_.push_back(code);
        }
    }

    // Safe to repeat: outside a run it writes nothing, so two codes in a row get no stray 0
    // between them.
    void EndRun() {
        if (!inRun_) return;
        out_.push_back(0);
        inRun_ = false;
    }

    // Writes only the code byte; the caller appends the operands straight after it. The run must
    // end first, or the code would land among the run's characters.
    void StartCode(uint8_t code, const std::string& what) {
        if (!textstream::IsMultiLineCode(kind_, code))
            throw TextError(what + " cannot stand in " + std::string(KindName(kind_)));
        EndRun();
        out_.push_back(code);
    }

    void Byte(uint8_t b) { out_.push_back(b); }
    // Low byte first: 0x12345678 goes out as 78 56 34 12.
    void Dword(uint32_t v) {
        for (int s = 0; s < 32; s += 8) out_.push_back(static_cast<uint8_t>(v >> s));
    }

    // Splits the body at spaces, then picks the code by the first word. Some values are checked
    // after their code is written; that does no harm, since a throw discards the whole buffer.
    void Tag(const std::string& body) {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < body.size()) {
            while (i < body.size() && body[i] == ' ') ++i;
            size_t j = i;
            while (j < body.size() && body[j] != ' ') ++j;
            // Trailing spaces leave j equal to i, and must not add an empty word.
            if (j > i) words.push_back(body.substr(i, j - i));
            i = j;
        }
        if (words.empty()) throw TextError("empty tag {}");
        const std::string name = words[0];
        // Counts the values without the tag name. Call it before number or any use of words[k],
        // which index without a check.
        auto argCount = [&](size_t low, size_t high) {
            const size_t n = words.size() - 1;
            if (n < low || n > high)
                throw TextError("{" + name + "} takes " + std::to_string(low) +
                                (low == high ? "" : ".." + std::to_string(high)) + " values");
        };
        auto number = [&](size_t k, int64_t low, int64_t high) {
            return ParseNumber(words[k], low, high, name);
        };
        const std::string what = "{" + name + "}";
        if (name == "noindent") {
            argCount(0, 0);
            StartCode(textstream::kIndentOff, what);
        } else if (name == "color") {
            argCount(4, 4);
            StartCode(textstream::kColour, what);
            // {color 1 255 0 0} writes 1, 255, 0, 0 after the code; the first value has the
            // narrower range 0..2.
            Byte(uint8_t(number(1, 0, 2)));
            for (size_t k = 2; k <= 4; ++k) Byte(uint8_t(number(k, 0, 255)));
        } else if (name == "wait") {
            argCount(0, 0);
            StartCode(textstream::kClickWait, what);
        } else if (name == "page") {
            argCount(0, 0);
            StartCode(textstream::kPageBreak, what);
        } else if (name == "name" || name == "typename") {
            argCount(1, 1);
            StartCode(name == "name" ? textstream::kDrawName : textstream::kTypeName, what);
            Byte(uint8_t(number(1, 0, 255)));
        } else if (name == "close") {
            argCount(0, 0);
            StartCode(textstream::kClose, what);
        } else if (name == "br") {
            argCount(0, 0);
            StartCode(textstream::kNewLine, what);
        } else if (name == "read") {
            argCount(1, 1);
            StartCode(textstream::kReadCheck, what);
            Dword(ReadValue(words[1], name));
        } else if (name == "num") {
            argCount(2, 3);
            if (words.size() == 4 && words[3] != "pad")
                throw TextError("{num}: the third word can only be pad");
            StartCode(textstream::kTypeNumber, what);
            // The variable number takes two bytes, low first: {num 300 4 pad} writes 2C 01 04 01
            // after the code, and without pad the last byte is 0.
            const auto variable = static_cast<uint16_t>(number(1, 0, 65535));
            Byte(uint8_t(variable));
            Byte(uint8_t(variable >> 8));
            Byte(uint8_t(number(2, 0, 16)));
            Byte(words.size() == 4 ? 1 : 0);
        } else if (name == "anim" || name == "animstop" || name == "animresume") {
            argCount(2, 2);
            StartCode(name == "anim"       ? textstream::kAnimStart
                      : name == "animstop" ? textstream::kAnimStop
                                           : textstream::kAnimResume,
                      what);
            Byte(uint8_t(number(1, 0, 255)));
            Byte(uint8_t(number(2, 0, 255)));
        } else if (name == "face") {
            argCount(1, 1);
            StartCode(textstream::kFace, what);
            // The range spans signed and unsigned 32-bit forms, so -1 and 0xFFFFFFFF give the same
            // four bytes.
            Dword(static_cast<uint32_t>(number(1, INT32_MIN, UINT32_MAX)));
        } else if (name == "lines") {
            argCount(0, 0);
            StartCode(textstream::kLinesStart, what);
        } else if (name == "voice") {
            argCount(1, 1);
            // Converted before the checks because the length limit counts CP932 bytes, not UTF-8
            // ones. The name is a single word, so it cannot contain a space.
            const std::string file = plat::Utf8ToCp932(words[1]);
            if (file.find('?') != std::string::npos && words[1].find('?') == std::string::npos)
                throw TextError("{voice}: the name has no CP932 form");
            if (file.size() > textstream::kVoiceNameMax)
                throw TextError("{voice}: '" + words[1] + "' is longer than 27 bytes");
            // The stream ends the name at its first NUL; one inside would cut it short.
            if (file.find('\0') != std::string::npos) throw TextError("{voice}: the name holds a NUL byte");
            StartCode(textstream::kVoice, what);
            out_.insert(out_.end(), file.begin(), file.end());
            Byte(0);
        } else {
            throw TextError("unknown tag {" + name + "}");
        }
    }

    // 12 (a literal of 30 bits) or v12 (variable 12), as the assembler writes values.
    static uint32_t ReadValue(const std::string& word, const std::string& tag) {
        // A bare v is too short for this branch and ends as a bad number below.
        if (word.size() > 1 && word[0] == 'v')
            return MakeScriptValue(static_cast<int32_t>(ParseNumber(word.substr(1), 0, 0xFFFF, tag)), true);
        // Literals run from 0 to 536870911; negative ones are refused.
        return MakeScriptValue(static_cast<int32_t>(ParseNumber(word, 0, (1 << 29) - 1, tag)));
    }

    StreamKind kind_;
    std::vector<uint8_t> out_;
    // True from the kTextRun byte until its closing 0; Character sets it and EndRun clears it.
    bool inRun_ = false;
};

}  // namespace

// The bytes are assigned only if Run returns, so a failed result holds the message and an empty
// vector, never a partial stream.
CompiledText CompileText(std::string_view utf8, StreamKind kind) {
    CompiledText result;
    try {
        result.bytes = Compiler(kind).Run(utf8);
        result.ok = true;
    } catch (const TextError& error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace tlasm
