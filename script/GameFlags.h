// The script's flags (and, in a second instance, the message-read flags of the
// text stream): one bit per flag, least significant bit first, plus 100 condition
// masks that test many flags at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CFile;

class CGameFlags {
public:
    static constexpr int32_t kDefaultCount = 2048;
    static constexpr int32_t kMaxCount = 1 << 24;
    static constexpr int32_t kConditionCount = 100;

    CGameFlags();

    // Releases the bits and every condition mask.
    void Free();
    // (n - 1) / 8 + 1 bytes, the first bytes kept; Resize(0) keeps one byte but no
    // flag. A negative or too large count, or exhausted memory, leaves the store
    // empty and answers false.
    bool Resize(int32_t n);
    int32_t GetCount() const { return count; }
    int32_t GetByteCount() const { return bytes; }

    // operation: 0 clear, 1 set, 2 invert, others change nothing.
    bool SetBit(int32_t i, int operation);
    bool SetRange(int32_t first, int32_t last, int operation);
    bool TestBit(int32_t i) const;
    void MoveRange(int32_t source, int32_t destination, int32_t n);

    // Mask: groups {u16 first byte, u16 byte count, mask bytes}, ended by 0xFF.
    void SetCondition(int k, const uint8_t* mask, int32_t size);
    // Mode 0: every masked flag set; 1: every masked flag clear; 2: some masked flag
    // set; 3: some masked flag clear. Above 3 acts as 2, below 0 as 1.
    bool TestCondition(int k, int mode) const;

    // The byte array as held in memory.
    bool WriteAll(CFile& file) const;
    bool ReadAll(CFile& file);
    // Flag run: u32 n, then (n + 7) / 8 bytes of bits.
    void WriteRange(CFile& file, int32_t first, int32_t last) const;
    bool ReadRange(CFile& file, int32_t first, int32_t last);
    // The file stands at the start of a flag area: u32 bit count m, then the bits.
    // Replaces or reads the area's bits from bit `position` on, never past bit m.
    void WriteRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) const;
    bool ReadRangeAt(CFile& file, int32_t first, int32_t last, int32_t position);

private:
    bool InRange(int64_t i) const { return i >= 0 && i < count; }
    // A flag outside the array reads as clear.
    bool Flag(int64_t i) const { return InRange(i) && ((bits[i >> 3] >> (i & 7)) & 1); }
    void Put(int64_t i, bool value);

    std::unique_ptr<uint8_t[]> bits;
    int32_t count = 0;
    int32_t bytes = 0;
    std::vector<uint8_t> conditions[kConditionCount];
    bool hasCondition[kConditionCount] = {};
};
