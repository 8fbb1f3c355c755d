/*
 * Decodes a compiled message stream one item at a time and supplies the number and text-cutting
 * helpers that go with it. The reader's state is a position and a flag that tells whether it
 * stands inside a text run. Next passes that state itself to Decode and so advances, while Peek
 * passes copies. Decode then reads either a run character or a control code, whose operand size
 * decides how far the position moves. A code whose operands or name are cut short moves the
 * position to the end of the stream.
 */
#include "textwnd/TextStream.h"

#include <algorithm>

#include "io/FileUtil.h"

namespace textstream {
namespace {

// Operand bytes of the message codes; code 19's name is read by itself.
size_t MessageOperandSize(uint8_t code) {
    switch (code) {
        case kColour:
        case kReadCheck:
        case kTypeNumber:
        case kFace: return 4;
        case kAnimStart:
        case kAnimStop:
        case kAnimResume: return 2;
        case kDrawName:
        case kNoEffect7:
        case kTypeName: return 1;
        // A byte that is none of the listed codes also takes no operands, so reading goes on at
        // the very next byte.
        default: return 0;
    }
}

// Operand bytes of the codes a multi-line stream acts on; every other byte stands
// alone there.
size_t MultiLineOperandSize(StreamKind kind, uint8_t code) {
    if (kind == StreamKind::MultiLinePreamble) return code == kReadCheck || code == kFace ? 4 : 0;
    return code == kDrawName || code == kTypeName ? 1 : 0;
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsSjisLead(uint8_t b) {
    // 0x40 is a valid Shift-JIS trail byte, so whether the pair counts as two bytes depends on the
    // first byte alone.
    const char pair[2] = {static_cast<char>(b), '\x40'};
    return CharLengthSjis(pair) == 2;
}

TextItem MakeKind(ItemKind kind) {
    TextItem item;
    item.kind = kind;
    return item;
}

}  // namespace

bool IsMultiLineCode(StreamKind kind, uint8_t code) {
    switch (kind) {
        case StreamKind::MultiLinePreamble:
            return code == kClickWait || code == kPageBreak || code == kReadCheck || code == kFace ||
                   code == kLinesStart || code == kVoice;
        case StreamKind::MultiLineLine:
            return code == kIndentOff || code == kDrawName || code == kNewLine || code == kTypeName ||
                   code == kTextRun;
        case StreamKind::Message: break;
    }
    // A message stream lets each code value through; DecodeCode doesn't even ask here for that
    // kind.
    return true;
}

// A null pointer or a zero length gives the same empty reader, so the decoding code never meets a
// null pointer with bytes still to read.
TextStreamReader::TextStreamReader(const uint8_t* data, size_t length, StreamKind kind)
    : data_(length ? data : nullptr), length_(data ? length : 0), kind_(kind) {}

TextItem TextStreamReader::Next() { return Decode(pos_, inRun_); }

TextItem TextStreamReader::Peek() const {
    size_t pos = pos_;
    bool inRun = inRun_;
    return Decode(pos, inRun);
}

TextItem TextStreamReader::Decode(size_t& pos, bool& inRun) const {
    // The run is checked before the end of the data, so a stream that stops inside a run still
    // yields RunEnd before End.
    if (inRun) return DecodeRunByte(pos, inRun);
    if (pos >= length_) return MakeKind(ItemKind::End);
    return DecodeCode(pos, inRun);
}

TextItem TextStreamReader::DecodeCode(size_t& pos, bool& inRun) const {
    TextItem item = MakeKind(ItemKind::Code);
    item.code = data_[pos++];
    const bool message = kind_ == StreamKind::Message;
    if (!message && !IsMultiLineCode(kind_, item.code)) {
        // One byte has been consumed and nothing more, so whatever follows is looked at as a code
        // of its own.
        item.kind = ItemKind::Skipped;
        return item;
    }
    if (item.code == kTextRun) {
        inRun = true;
        return MakeKind(ItemKind::RunStart);
    }
    if (item.code == kVoice) {
        const uint8_t* begin = data_ + pos;
        const uint8_t* end = data_ + length_;
        const uint8_t* nul = std::find(begin, end, uint8_t{0});
        if (nul == end) {  // the name runs off the stream
            pos = length_;
            return MakeKind(ItemKind::End);
        }
        const std::string_view name(reinterpret_cast<const char*>(begin), size_t(nul - begin));
        // The name is cut to the limit, but the position below moves past the whole name and its
        // NUL, so the rest of a long name isn't read as codes.
        item.voiceName = std::string(CutAtCharBoundary(name, kVoiceNameMax));
        pos = size_t(nul - data_) + 1;
        return item;
    }
    const size_t size = message ? MessageOperandSize(item.code) : MultiLineOperandSize(kind_, item.code);
    // Comparing with the bytes left, rather than adding to pos, can't overflow, since pos never
    // exceeds length_ here.
    if (length_ - pos < size) {
        pos = length_;
        return MakeKind(ItemKind::End);
    }
    const uint8_t* p = data_ + pos;
    pos += size;
    switch (item.code) {
        case kColour:
            item.slot = p[0];
            item.red = p[1];
            item.green = p[2];
            item.blue = p[3];
            break;
        case kDrawName:
        case kTypeName: item.slot = p[0]; break;
        case kNoEffect7: item.value = p[0]; break;
        case kReadCheck:
        case kFace: item.value = Le32(p); break;
        case kTypeNumber:
            item.variable = static_cast<uint16_t>(p[0] | p[1] << 8);
            item.width = p[2];
            item.zeroPad = p[3] != 0;
            break;
        case kAnimStart:
        case kAnimStop:
        case kAnimResume:
            item.first = p[0];
            item.last = p[1];
            break;
        default: break;
    }
    return item;
}

TextItem TextStreamReader::DecodeRunByte(size_t& pos, bool& inRun) const {
    // The run's characters read as everywhere else a run is drawn.
    const textrun::RunChar c = textrun::ReadRunChar(data_, length_, pos);
    if (!c.isChar) {
        inRun = false;
        return MakeKind(ItemKind::RunEnd);
    }
    TextItem item = MakeKind(ItemKind::Char);
    item.bytes[0] = c.bytes[0];
    item.bytes[1] = c.bytes[1];
    item.length = c.length;
    return item;
}

std::string FormatTypedNumber(int32_t value, uint8_t width, bool zeroPad) {
    std::string out;
    // Widening to 64 bits before the negation matters for INT_MIN, whose magnitude doesn't fit in
    // 32 bits.
    uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    if (value < 0) out += "\x81\x7C";  // －
    int digits = 1;
    for (uint64_t m = magnitude; m >= 10; m /= 10) ++digits;
    // The cap of 16 costs no digits, as a 32-bit magnitude has at most 10. A width of 0 still
    // gives one character.
    const int count = std::min(std::max(digits, int(width)), 16);
    std::string body;
    for (int i = 0; i < count - 1; ++i) body += zeroPad ? "\x82\x4F" : "\x81\x40";  // ０ or 　
    // The last place is a zero and not a filler, so that the value 0 prints as one digit; the loop
    // below doesn't run for it.
    body += "\x82\x4F";
    // Digits overwrite the fillers from the right, two bytes each. For -42 with width 4 the body
    // starts as three blanks and a zero; 2 replaces the zero, 4 the blank before it, and the minus
    // sign goes in front of the two blanks left.
    for (size_t at = body.size(); magnitude != 0 && at >= 2; magnitude /= 10) {
        at -= 2;
        body[at] = '\x82';
        body[at + 1] = static_cast<char>(0x4F + magnitude % 10);
    }
    return out + body;
}

std::string_view CutAtCharBoundary(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        const char pair[2] = {text[i], i + 1 < text.size() ? text[i + 1] : '\0'};
        if (pair[0] == '\0') break;
        if (IsSjisLead(static_cast<uint8_t>(pair[0])) && pair[1] == '\0') break;
        const size_t length = static_cast<size_t>(CharLengthSjis(pair));
        // With a limit of 27, fourteen double-byte characters are cut to thirteen, which is 26
        // bytes, and no character is split.
        if (i + length > maxBytes) break;
        i += length;
    }
    return text.substr(0, i);
}

}  // namespace textstream
