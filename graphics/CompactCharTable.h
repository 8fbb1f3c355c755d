// The double-byte characters that the one-byte codes 0x01..0x80 of a compiled text
// run stand for. The scenario assembler writes these codes for the characters below
// and the engine expands them again, so both read this one table: a change here
// changes the meaning of every compiled scenario.
#pragma once

#include <cstdint>

class CompactCharTable {
public:
    static constexpr uint8_t kFirstCode = 0x01;
    static constexpr uint8_t kLastCode = 0x80;
    static constexpr int kCodeCount = kLastCode - kFirstCode + 1;

    // Lead and trail byte of the character of `code`; null outside 0x01..0x80.
    static const uint8_t* Lookup(uint8_t code);
    // The code that stands for the double-byte character (lead, trail), 0 when the
    // character has none.
    static uint8_t CodeFor(uint8_t lead, uint8_t trail);
};
