// The already-read bits of text blocks: a growable bit block, memory only.
#pragma once

#include <cstdint>
#include <vector>

class CBitFlags {
public:
    static constexpr uint32_t kInitialBytes = 256;
    // A bit number comes from the scenario; no block grows past this: bits
    // 0 .. 2^24 - 1 can be set, higher ones are never remembered.
    static constexpr uint64_t kMaxBits = uint64_t(1) << 24;
    static constexpr uint64_t kMaxBytes = kMaxBits / 8;

    CBitFlags();
    virtual ~CBitFlags();

    // Adds n zero bytes. A request past the cap, or exhausted memory, answers false
    // and keeps the block as it was.
    bool Grow(uint64_t n);
    bool GetBit(uint32_t n) const;
    // Grows the block first when n lies beyond it (by (n + 31) & ~31 bits, up to the
    // cap).
    void SetBit(uint32_t n, bool value);
    void Free();

    uint32_t GetByteSize() const { return byteSize; }
    uint32_t GetBitCount() const { return bitCount; }

private:
    std::vector<uint8_t> bits;
    uint32_t byteSize = 0;
    uint32_t bitCount = 0;
};
