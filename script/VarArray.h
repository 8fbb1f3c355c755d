// The script's variables: signed 32-bit values addressed by index. Every index
// outside the array reads as 0 and is ignored by writers.
#pragma once

#include <cstdint>
#include <memory>

#include "script/ScriptValue.h"

class CFile;

class CVarArray {
public:
    static constexpr int32_t kDefaultCount = 2048;
    // Scripts choose the count; past this no game could save its slots sensibly.
    static constexpr int32_t kMaxCount = 1 << 24;

    CVarArray();

    void Free();
    // Keeps the first min(old, new) values, the rest zero. A negative or too large
    // count, or exhausted memory, leaves the array empty and answers false.
    bool Resize(int32_t n);
    int32_t GetCount() const { return count; }

    int32_t Get(int32_t i) const;
    void Set(int32_t i, int32_t value);
    void Inc(int32_t i);
    void Dec(int32_t i);
    void Fill(int32_t first, int32_t n, int32_t value);
    // Copies n values; nothing unless both runs lie wholly in the array.
    // Overlapping runs are copied correctly in both directions.
    void Move(int32_t source, int32_t destination, int32_t n);
    int32_t ResolveOperand(ScriptValueWord word) const;

    // The whole array, count x 4 bytes little-endian, at the file's position.
    bool WriteAll(CFile& file) const;
    // Reads what the file holds; values it lacks are left as they were.
    bool ReadAll(CFile& file);
    // The file stands at the start of a variable area: u32 element count m, then
    // m values. Writes or reads variables first.. at element `position` of the
    // area, never past its m elements.
    void WriteRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) const;
    void ReadRangeAt(CFile& file, int32_t first, int32_t last, int32_t position);

private:
    bool InRange(int64_t i) const { return i >= 0 && i < count; }

    std::unique_ptr<int32_t[]> data;
    int32_t count = 0;
};
