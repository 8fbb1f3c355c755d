// The characters of a compiled text run: the bytes after code 0xFF up to a 0x00, as the
// message windows' streams and the script's inline text (`PR`) both carry them. One
// reader for both, so a run reads the same wherever it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textrun {

// Bytes of a run with a meaning of their own.
inline constexpr uint8_t kRunEnd = 0x00;
inline constexpr uint8_t kHalfWidthPrefix = 0x7F;  // the next byte is one half-width character
inline constexpr uint8_t kEscape = 0x5C;           // the next byte is a character as it stands

struct RunChar {
    // False at the run's end: its 0x00, or the end of the bytes.
    bool isChar = false;
    // 1 byte for a half-width character, 2 for a double-byte one (table codes arrive
    // expanded through `CompactCharTable`).
    uint8_t bytes[2] = {0, 0};
    uint8_t length = 0;

    bool IsHalfWidth() const { return length == 1; }
};

// The next character of the run at data[pos], never reading at or past `length`;
// `pos` moves past what was read. At the run's end `pos` is past its 0x00 (or at
// `length`). The rules:
// - 0x00 ends the run.
// - 0x7F and a byte of 0x20 or more: that byte as one half-width character. 0x7F
//   before a control byte writes nothing (both are passed over).
// - 0x5C and a byte: that byte taken as a character without the 0x5C/0x7F tests;
//   0x5C right before the 0x00 (or the end) shows the table character of 0x5C.
// - 0x01..0x80: a code of `CompactCharTable`; 0x81..0xFF: the lead byte of a
//   double-byte character.
// - A lead byte or 0x7F right before the 0x00 (or the end) is dropped and the run
//   ends there, its 0x00 consumed: the 0x00 is never taken as a second byte.
RunChar ReadRunChar(const uint8_t* data, size_t length, size_t& pos);

}  // namespace textrun
