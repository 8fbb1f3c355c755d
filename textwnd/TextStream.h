// The compiled text stream that PM, PMP and MPM hand to a message window: a reader
// that turns its bytes into typed items (control codes with their operands, the
// characters of text runs, run ends, the end of the stream), and the small text
// services the typing engine needs around it. Every read is bounded by the stream's
// length: a stream cut in the middle of an operand simply ends there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/TextRun.h"

namespace textstream {

// Control codes of sub-mode 0.
enum Code : uint8_t {
    kIndentOff = 0,    // hanging indent off
    kColour = 1,       // u8 slot, u8 r, u8 g, u8 b
    kClickWait = 2,    //
    kPageBreak = 3,    //
    kDrawName = 4,     // u8 name slot, drawn at the line's left
    kClose = 5,        //
    kNewLine = 6,      //
    kNoEffect7 = 7,    // u8, ignored
    kReadCheck = 8,    // u32 value word
    kTypeName = 9,     // u8 name slot, typed
    kTypeNumber = 10,  // u16 variable, u8 width, u8 zero pad
    kAnimStart = 11,   // u8 first, u8 last
    kAnimStop = 12,    // u8 first, u8 last
    kAnimResume = 16,  // u8 first, u8 last
    kFace = 17,        // u32 face id
    kLinesStart = 18,  // multi-line preamble: the lines start
    kVoice = 19,       // NUL-terminated file name of at most 27 bytes
    kTextRun = 255,    // a text run up to its NUL follows
};

inline constexpr size_t kVoiceNameMax = 27;
// Characters 0x7F and 0x5C of a run: the half-width prefix and the escape.
inline constexpr uint8_t kHalfWidthPrefix = textrun::kHalfWidthPrefix;
inline constexpr uint8_t kEscape = textrun::kEscape;

// Which codes a stream knows: a message of PM/PMP, the preamble of MPM (mode 0)
// or one line of MPM (modes 1..31). The multi-line streams read only their own few
// codes and skip every other byte alone, without operands.
enum class StreamKind : uint8_t { Message, MultiLinePreamble, MultiLineLine };

// The codes a multi-line stream acts on; the assembler refuses to write others.
bool IsMultiLineCode(StreamKind kind, uint8_t code);

enum class ItemKind : uint8_t {
    Code,      // a control code with its operands
    Skipped,   // a byte a multi-line stream passes over alone (`code` holds it)
    RunStart,  // code 255: the bytes up to a NUL are text
    Char,      // one character of a text run
    RunEnd,    // the run's NUL (or the end of the stream inside a run)
    End,       // no bytes remain, or an operand was cut short
};

struct TextItem {
    ItemKind kind = ItemKind::End;
    uint8_t code = 0;

    // Operands, as the code has them.
    uint8_t slot = 0;  // codes 1 (colour slot), 4 and 9 (name slot)
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t first = 0, last = 0;  // codes 11, 12, 16
    uint16_t variable = 0;        // code 10
    uint8_t width = 0;            // code 10
    bool zeroPad = false;         // code 10
    uint32_t value = 0;           // code 8 (value word), code 17 (face id), code 7 (its byte)
    std::string voiceName;        // code 19, CP932, at most 27 bytes

    // Char: the character's bytes, 1 for a half-width character, 2 for a double-byte
    // one (table codes arrive already expanded).
    uint8_t bytes[2] = {0, 0};
    uint8_t length = 0;
    bool IsHalfWidth() const { return length == 1; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes), length}; }
};

class TextStreamReader {
public:
    TextStreamReader() = default;
    TextStreamReader(const uint8_t* data, size_t length, StreamKind kind = StreamKind::Message);

    // The next item; Peek leaves the position where it is, so the typing engine can
    // look at a character, find that it must wrap first, and type it on the next step.
    TextItem Next();
    TextItem Peek() const;

    bool AtEnd() const { return pos_ >= length_ && !inRun_; }
    bool InRun() const { return inRun_; }
    size_t Remaining() const { return length_ - pos_; }
    size_t Offset() const { return pos_; }

private:
    TextItem Decode(size_t& pos, bool& inRun) const;
    TextItem DecodeCode(size_t& pos, bool& inRun) const;
    TextItem DecodeRunByte(size_t& pos, bool& inRun) const;

    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
    StreamKind kind_ = StreamKind::Message;
    size_t pos_ = 0;
    bool inRun_ = false;
};

// Code 10's text: full-width digits, at least `width` and at most 16 characters
// (fillers "　", or "０" with zero pad), after "－" for a negative value. The
// magnitude is taken in 64 bits, so INT_MIN keeps all its digits.
std::string FormatTypedNumber(int32_t value, uint8_t width, bool zeroPad);

// The longest prefix of CP932 text of at most maxBytes bytes that ends on a character
// boundary; it stops at a NUL in either byte of a character, and a lead byte whose
// trail is missing is dropped.
std::string_view CutAtCharBoundary(std::string_view text, size_t maxBytes);

}  // namespace textstream
