#include "graphics/TextRun.h"

#include <algorithm>

#include "graphics/CompactCharTable.h"

namespace textrun {
namespace {

RunChar DoubleByte(uint8_t lead, uint8_t trail) {
    RunChar c;
    c.isChar = true;
    c.bytes[0] = lead;
    c.bytes[1] = trail;
    c.length = 2;
    return c;
}

RunChar TableChar(uint8_t code) {
    const uint8_t* wide = CompactCharTable::Lookup(code);
    return DoubleByte(wide[0], wide[1]);
}

}  // namespace

RunChar ReadRunChar(const uint8_t* data, size_t length, size_t& pos) {
    auto endRun = [&](size_t next) {
        pos = std::min(next, length);
        return RunChar{};
    };
    // The byte after `at` is missing or the run's end.
    auto lastBefore = [&](size_t at) { return at + 1 >= length || data[at + 1] == kRunEnd; };
    // A double-byte character whose lead is at `at`: without its trail the lead is
    // dropped and the run ends.
    auto doubleByte = [&](size_t at) {
        if (lastBefore(at)) return endRun(at + 2);
        pos = at + 2;
        return DoubleByte(data[at], data[at + 1]);
    };
    while (pos < length) {
        const uint8_t b = data[pos];
        if (b == kRunEnd) return endRun(pos + 1);
        if (b == kHalfWidthPrefix) {
            if (lastBefore(pos)) return endRun(pos + 2);
            const uint8_t c = data[pos + 1];
            pos += 2;
            if (c < 0x20) continue;  // a control byte is no text
            RunChar half;
            half.isChar = true;
            half.bytes[0] = c;
            half.length = 1;
            return half;
        }
        if (b == kEscape) {
            // A trailing escape shows itself; the 0x00 after it ends the run next.
            if (lastBefore(pos)) {
                pos += 1;
                return TableChar(kEscape);
            }
            const uint8_t c = data[pos + 1];
            if (c <= CompactCharTable::kLastCode) {
                pos += 2;
                return TableChar(c);
            }
            return doubleByte(pos + 1);
        }
        if (b <= CompactCharTable::kLastCode) {
            pos += 1;
            return TableChar(b);
        }
        return doubleByte(pos);
    }
    return endRun(pos);
}

}  // namespace textrun
