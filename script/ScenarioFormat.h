// The compiled scenario file as the engine and the assembler both see it. Both
// include this header so the scramble byte can never drift apart between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scenario {

// File layout: magic, u32 header size H (bytes from offset 9 to the end of the
// label table, 8 + 4 × labels), big-endian u16 kind, scramble type, a reserved
// byte, the label offsets (u32, relative to the first code byte), then the code.
inline constexpr char kMagic[9] = {'K', 'A', 'V', 'E', 'L', '_', 'T', 'R', 'Y'};
inline constexpr size_t kMagicSize = sizeof(kMagic);
inline constexpr size_t kHeaderFieldsSize = 8;                               // H counts these bytes too
inline constexpr size_t kLabelTableOffset = kMagicSize + kHeaderFieldsSize;  // 17
inline constexpr size_t kMinimumFileSize = kLabelTableOffset;

inline constexpr uint16_t kKindPlayable = 0x89CE;
inline constexpr uint16_t kKindDebug = 0x8DF7;

// A playable scenario stores every byte from offset 17 on XOR-ed with this value;
// the same value is the scramble type the header must carry.
inline constexpr uint8_t kScrambleByte = 0x5A;

// Instruction header: opcode, then the whole length L (header included) in one
// byte up to 127, or two bytes (0x80 | high, low) for 128..0x7FFF.
inline constexpr uint32_t kShortLengthMax = 127;
inline constexpr uint32_t kLongLengthMax = 0x7FFF;

// The compiled text that PM, PMP and MPM pass on: L - 4 bytes in the short form,
// L - 5 in the long one. MPM's text starts after four header bytes (five in the
// long form), so this is exactly what follows; PM's and PMP's start one byte
// earlier, so their last byte is never passed and the assembler pads them with a 0.
inline constexpr uint32_t InlineTextLength(uint32_t length) {
    const uint32_t header = length <= kShortLengthMax ? 4 : 5;
    return length > header ? length - header : 0;
}

// Name operands keep at most 13 bytes (14-byte buffer), long names 28 bytes.
inline constexpr size_t kNameMax = 13;
inline constexpr size_t kLongNameMax = 28;
inline constexpr size_t kLineMax = 255;

}  // namespace scenario
