/*
 * Keeps the script's flags as a packed bit array, tests them against stored masks and moves them
 * to and from files. Single flags go through Flag and Put, which check bounds, while
 * TestCondition, WriteAll and ReadAll work on whole bytes. The range methods copy bit by bit
 * through a 4096-byte buffer, so a run may start at a flag that is not a multiple of 8. Resize and
 * Free keep count and bytes in step with the array, which the bounds checks depend on.
 */
#include "script/GameFlags.h"

#include <algorithm>
#include <new>

#include "io/File.h"
#include "script/StoreIo.h"

namespace {
constexpr int64_t kChunkBytes = 4096;
constexpr uint8_t kMaskEnd = 0xFF;

// Rounds up to whole bytes, 9 flags to 2; an empty run takes none, unlike the array that Resize
// builds.
int64_t RunBytes(int64_t n) { return (n + 7) / 8; }
}  // namespace

CGameFlags::CGameFlags() { Resize(kDefaultCount); }

// Leaves count at 0, so flag reads give clear and changes are refused until Resize allocates
// again.
void CGameFlags::Free() {
    bits.reset();
    count = 0;
    bytes = 0;
    for (int k = 0; k < kConditionCount; ++k) {
        conditions[k].clear();
        conditions[k].shrink_to_fit();
        hasCondition[k] = false;
    }
}

bool CGameFlags::Resize(int32_t n) {
    if (n < 0 || n > kMaxCount) {
        bits.reset();
        count = bytes = 0;
        return false;
    }
    // Integer division toward zero: a count of 0 still has one byte.
    int32_t newBytes = (n - 1) / 8 + 1;
    // The trailing () zeroes the new bytes, so flags added by growing start clear.
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[newBytes]());
    if (!fresh) {
        bits.reset();
        count = bytes = 0;
        return false;
    }
    std::copy_n(bits.get(), std::min(bytes, newBytes), fresh.get());
    bits = std::move(fresh);
    count = n;
    bytes = newBytes;
    return true;
}

void CGameFlags::Put(int64_t i, bool value) {
    if (!InRange(i)) return;
    uint8_t bit = uint8_t(1u << (i & 7));
    if (value) {
        bits[i >> 3] |= bit;
    } else {
        bits[i >> 3] &= uint8_t(~bit);
    }
}

bool CGameFlags::SetBit(int32_t i, int operation) {
    if (!InRange(i)) return false;
    switch (operation) {
        case 0: Put(i, false); break;
        case 1: Put(i, true); break;
        case 2: Put(i, !Flag(i)); break;
        default: break;
    }
    return true;
}

// The 64-bit counter lets the loop end even when last is the largest int32_t. The first index
// outside the array stops it with false, and flags changed before that stay changed.
bool CGameFlags::SetRange(int32_t first, int32_t last, int operation) {
    for (int64_t i = first; i <= last; ++i) {
        if (!SetBit(static_cast<int32_t>(i), operation)) return false;
    }
    return true;
}

bool CGameFlags::TestBit(int32_t i) const { return Flag(i); }

void CGameFlags::MoveRange(int32_t source, int32_t destination, int32_t n) {
    if (n <= 0) return;
    if (!InRange(source) || !InRange(int64_t(source) + n - 1) || !InRange(destination) ||
        !InRange(int64_t(destination) + n - 1))
        return;
    // When the ranges overlap, the copy must start at the end that would be overwritten first:
    // moving 4 flags from 0 to 2 copies flag 3 to 5 first, since going upward would overwrite flag
    // 2 before it was read.
    if (source < destination) {
        for (int64_t k = n - 1; k >= 0; --k) Put(destination + k, Flag(source + k));
    } else {
        for (int64_t k = 0; k < n; ++k) Put(destination + k, Flag(source + k));
    }
}

void CGameFlags::SetCondition(int k, const uint8_t* mask, int32_t size) {
    if (k < 0 || k >= kConditionCount) return;
    // A null mask is stored as an empty one, which still counts as set: modes 0 and 1 then answer
    // true, while a condition never stored answers false.
    if (!mask || size < 0) size = 0;
    conditions[k].assign(mask, mask + size);
    hasCondition[k] = true;
}

bool CGameFlags::TestCondition(int k, int mode) const {
    if (k < 0 || k >= kConditionCount || !hasCondition[k]) return false;
    if (mode > 3) mode = 2;
    if (mode < 0) mode = 1;
    const bool expectSet = (mode == 0 || mode == 3);
    const bool allMatched = (mode == 0 || mode == 1);
    const std::vector<uint8_t>& mask = conditions[k];
    // The stored mask is all there is: its end acts as the 0xFF terminator, and a
    // group cut short has clear mask bits for its missing bytes (they test nothing).
    // Mask bytes over flag bytes beyond the array test clear flags.
    size_t at = 0;
    while (at < mask.size() && mask[at] != kMaskEnd) {
        if (mask.size() - at < 4) break;
        uint32_t firstByte = uint32_t(mask[at]) | (uint32_t(mask[at + 1]) << 8);
        uint32_t byteCount = uint32_t(mask[at + 2]) | (uint32_t(mask[at + 3]) << 8);
        at += 4;
        size_t present = std::min<size_t>(byteCount, mask.size() - at);
        for (size_t j = 0; j < present; ++j) {
            uint8_t m = mask[at + j];
            int64_t flagByte = int64_t(firstByte) + int64_t(j);
            uint8_t held = flagByte < bytes ? bits[flagByte] : 0;
            uint8_t expected = expectSet ? m : 0;
            // One mismatching byte settles every mode. With m 0x05 and held 0x04, mode 0 expects
            // 0x05 and answers false, while mode 2 expects 0 and answers true.
            if ((held & m) != expected) return !allMatched;
        }
        at += byteCount;
    }
    return allMatched;
}

bool CGameFlags::WriteAll(CFile& file) const { return bytes == 0 || file.Write(bits.get(), uint32_t(bytes)); }

// No count is stored, so the array must already have the size it had when written; a short read
// answers false.
bool CGameFlags::ReadAll(CFile& file) {
    return bytes == 0 || file.Read(bits.get(), uint32_t(bytes)) == uint32_t(bytes);
}

void CGameFlags::WriteRange(CFile& file, int32_t first, int32_t last) const {
    int64_t from = std::min<int64_t>(first, int64_t(count) - 1);
    int64_t to = std::min<int64_t>(last, int64_t(count) - 1);
    int64_t n = std::max<int64_t>(to - from + 1, 0);
    if (!store_io::WriteU32(file, static_cast<uint32_t>(n))) return;
    uint8_t chunk[kChunkBytes];
    for (int64_t byte = 0; byte < RunBytes(n);) {
        int64_t step = std::min(kChunkBytes, RunBytes(n) - byte);
        std::fill_n(chunk, step, 0);
        for (int64_t b = 0; b < step * 8; ++b) {
            int64_t k = (byte * 8) + b;
            // Bits past n in the last byte stay zero: 12 flags fill 2 bytes with 4 clear bits on
            // top.
            if (k < n && Flag(from + k)) chunk[b >> 3] |= uint8_t(1u << (b & 7));
        }
        if (!file.Write(chunk, static_cast<uint32_t>(step))) return;
        byte += step;
    }
}

bool CGameFlags::ReadRange(CFile& file, int32_t first, int32_t last) {
    int64_t from = std::min<int64_t>(first, int64_t(count) - 1);
    int64_t to = std::min<int64_t>(last, int64_t(count) - 1);
    int64_t n = std::max<int64_t>(to - from + 1, 0);
    uint32_t stored = 0;
    // A run that cannot be read holds no set flag.
    if (!store_io::ReadU32(file, stored)) stored = 0;
    // For a range of 10 flags, a stored 4 reads 4 and the last loop clears the other 6; a stored
    // 20 reads only 10. A count with its top bit set turns negative and reads as 0.
    int64_t m = std::clamp<int64_t>(static_cast<int32_t>(stored), 0, n);
    uint8_t chunk[kChunkBytes];
    for (int64_t byte = 0; byte < RunBytes(m);) {
        int64_t step = std::min(kChunkBytes, RunBytes(m) - byte);
        uint32_t got = file.Read(chunk, static_cast<uint32_t>(step));
        std::fill(chunk + got, chunk + step, 0);
        for (int64_t b = 0; b < step * 8; ++b) {
            int64_t k = byte * 8 + b;
            if (k < m) Put(from + k, (chunk[b >> 3] >> (b & 7)) & 1);
        }
        byte += step;
    }
    for (int64_t k = m; k < n; ++k) Put(from + k, false);
    return true;
}

void CGameFlags::WriteRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) const {
    uint32_t stored = 0;
    if (!store_io::ReadU32(file, stored)) return;
    int64_t m = std::max<int64_t>(static_cast<int32_t>(stored), 0);
    int64_t from = std::min<int64_t>(first, int64_t(count) - 1);
    int64_t to = std::min<int64_t>(last, int64_t(count) - 1);
    int64_t n = store_io::FitInArea(std::min(m, to - from + 1), m, position);
    if (n <= 0) return;
    // Read, modify, write the area bytes that hold bits position .. position + n - 1.
    int64_t firstByte = position / 8;
    // With position 10 and n 4, firstByte is 1 and endByte 2, so a single byte is read and its
    // bits 2 to 5 are replaced.
    int64_t endByte = (int64_t(position) + n + 7) / 8;
    if (file.Seek(firstByte, CFile::current) < 0) return;
    uint8_t chunk[kChunkBytes];
    for (int64_t byte = firstByte; byte < endByte;) {
        int64_t step = std::min(kChunkBytes, endByte - byte);
        uint32_t got = file.Read(chunk, static_cast<uint32_t>(step));
        std::fill(chunk + got, chunk + step, 0);
        for (int64_t b = 0; b < step * 8; ++b) {
            int64_t p = byte * 8 + b;
            int64_t k = p - position;
            if (k < 0 || k >= n) continue;
            uint8_t bit = uint8_t(1u << (b & 7));
            if (Flag(from + k)) {
                chunk[b >> 3] |= bit;
            } else {
                chunk[b >> 3] &= uint8_t(~bit);
            }
        }
        // Steps back by got, not step, because a short read moved the file only that far; the
        // write then starts where the read did.
        if (file.Seek(-int64_t(got), CFile::current) < 0) return;
        if (!file.Write(chunk, static_cast<uint32_t>(step))) return;
        byte += step;
    }
}

// Unlike in ReadRange, flags of the range that the area does not reach keep their values, and
// false means no flag was touched. Once reading starts, bytes the file cannot supply clear their
// flags and the answer is still true.
bool CGameFlags::ReadRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) {
    uint32_t stored = 0;
    if (!store_io::ReadU32(file, stored)) return false;
    int64_t m = std::max<int64_t>(static_cast<int32_t>(stored), 0);
    int64_t from = std::min<int64_t>(first, int64_t(count) - 1);
    int64_t span = std::max<int64_t>(std::min<int64_t>(last, int64_t(count) - 1) - from + 1, 0);
    int64_t n = store_io::FitInArea(std::min(m, span), m, position);
    if (n <= 0) return false;
    int64_t firstByte = position / 8;
    int64_t endByte = (int64_t(position) + n + 7) / 8;
    if (file.Seek(firstByte, CFile::current) < 0) return false;
    uint8_t chunk[kChunkBytes];
    for (int64_t byte = firstByte; byte < endByte;) {
        int64_t step = std::min(kChunkBytes, endByte - byte);
        uint32_t got = file.Read(chunk, static_cast<uint32_t>(step));
        std::fill(chunk + got, chunk + step, 0);
        for (int64_t b = 0; b < step * 8; ++b) {
            int64_t k = byte * 8 + b - position;
            if (k >= 0 && k < n) Put(from + k, (chunk[b >> 3] >> (b & 7)) & 1);
        }
        byte += step;
    }
    return true;
}
