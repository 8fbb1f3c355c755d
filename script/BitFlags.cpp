#include "script/BitFlags.h"

#include <algorithm>
#include <cstddef>
#include <new>

CBitFlags::CBitFlags() { Grow(kInitialBytes); }

CBitFlags::~CBitFlags() { Free(); }

bool CBitFlags::Grow(uint64_t n) {
    if (n > kMaxBytes - byteSize) return false;
    const uint64_t newBytes = uint64_t(byteSize) + n;
    try {
        bits.resize(static_cast<size_t>(newBytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    byteSize = static_cast<uint32_t>(newBytes);
    bitCount = byteSize * 8;
    return true;
}

bool CBitFlags::GetBit(uint32_t n) const {
    if (n >= bitCount) return false;
    return (bits[n >> 3] >> (n & 7)) & 1;
}

void CBitFlags::SetBit(uint32_t n, bool value) {
    if (n >= bitCount && n < kMaxBits) {
        // A step of (n + 31) & ~31 bits leaves room for the bits a scenario sets
        // next; the new size always reaches bit n and is held at the cap, below
        // which bit n lies.
        const uint64_t step = (uint64_t(n) + 31) & ~uint64_t(31);
        const uint64_t bytes = (std::max(uint64_t(bitCount) + step, uint64_t(n) + 1) + 7) / 8;
        Grow(std::min(bytes, kMaxBytes) - byteSize);
    }
    if (n >= bitCount) return;
    uint8_t bit = uint8_t(1u << (n & 7));
    if (value) {
        bits[n >> 3] |= bit;
    } else {
        bits[n >> 3] &= uint8_t(~bit);
    }
}

void CBitFlags::Free() {
    bits.clear();
    bits.shrink_to_fit();
    byteSize = 0;
    bitCount = 0;
}
