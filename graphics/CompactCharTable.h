// The two-byte Shift-JIS characters that the one-byte codes 0x01..0x80 of a
// compiled text run stand for. The scenario compiler writes these codes for the
// characters below and the engine expands them again, so both must use this one
// table. 0x20..0x7E are the full-width forms of ASCII (a script's "A" is shown as
// "Ａ"); the codes below 0x20 are the commonest Japanese punctuation; 0x7F, which
// a text run never holds as a code, and 0x80 are two marks.
#pragma once

#include <cstdint>

namespace compact_chars {

// Lead and trail byte of code `code` (0x01..0x80); null outside that range.
const uint8_t* Lookup(uint8_t code);

}  // namespace compact_chars
