/*
 * Keeps the script's variables in one heap block and copies them to and from files. Resize and
 * Free are the only places that change the count, and they replace the block with it.
 * ResolveOperand turns an operand word into a value by way of Get and RandomBelow. The file
 * methods convert at most 1024 values at a time through a stack buffer, and the ranged ones first
 * clip the run to both the array and the file's area.
 */
#include "script/VarArray.h"

#include <algorithm>
#include <new>

#include "io/File.h"
#include "script/StoreIo.h"

namespace {
// Values go through the file in chunks: a range is bounded by the array, but a
// buffer for all of it at once is not needed.
constexpr int64_t kChunkValues = 1024;
}  // namespace

CVarArray::CVarArray() { Resize(kDefaultCount); }

void CVarArray::Free() {
    data.reset();
    count = 0;
}

// The new zeroed block is complete before the old one goes, so the kept values can be copied
// across: growing from 3 to 5 keeps 3 values and adds two zeros.
bool CVarArray::Resize(int32_t n) {
    if (n < 0 || n > kMaxCount) {
        Free();
        return false;
    }
    std::unique_ptr<int32_t[]> fresh(new (std::nothrow) int32_t[n > 0 ? n : 1]());
    if (!fresh) {
        Free();
        return false;
    }
    // After Free the source pointer is null, but the count is then 0 and nothing is copied.
    std::copy_n(data.get(), std::min(count, n), fresh.get());
    data = std::move(fresh);
    count = n;
    return true;
}

int32_t CVarArray::Get(int32_t i) const { return InRange(i) ? data[i] : 0; }

void CVarArray::Set(int32_t i, int32_t value) {
    if (InRange(i)) data[i] = value;
}

void CVarArray::Inc(int32_t i) {
    // Unsigned arithmetic makes the step wrap from INT_MAX to INT_MIN, where signed overflow would
    // be undefined.
    if (InRange(i)) data[i] = static_cast<int32_t>(static_cast<uint32_t>(data[i]) + 1u);
}

void CVarArray::Dec(int32_t i) {
    if (InRange(i)) data[i] = static_cast<int32_t>(static_cast<uint32_t>(data[i]) - 1u);
}

void CVarArray::Fill(int32_t first, int32_t n, int32_t value) {
    // With 10 variables, first -2 and n 5 fill indices 0 to 2: the part before index 0 is lost,
    // not shifted.
    int64_t from = std::max<int64_t>(first, 0);
    int64_t to = std::min<int64_t>(int64_t(first) + n, count);
    for (int64_t i = from; i < to; ++i) data[i] = value;
}

void CVarArray::Move(int32_t source, int32_t destination, int32_t n) {
    if (n <= 0) return;
    // The 64-bit sums keep a run's last index from overflowing before it is checked.
    if (!InRange(source) || !InRange(int64_t(source) + n - 1) || !InRange(destination) ||
        !InRange(int64_t(destination) + n - 1))
        return;
    // memmove semantics: backward when the destination lies after the source.
    if (source < destination) {
        std::copy_backward(data.get() + source, data.get() + source + n, data.get() + destination + n);
    } else {
        std::copy(data.get() + source, data.get() + source + n, data.get() + destination);
    }
}

int32_t CVarArray::ResolveOperand(ScriptValueWord word) const {
    int32_t value = ScriptValueNumber(word);
    // The order of these two steps matters: the variable's content, not its index, becomes the
    // random bound.
    if (ScriptValueIsVariable(word)) value = Get(value);
    if (ScriptValueIsRandom(word)) value = RandomBelow(value);
    return value;
}

bool CVarArray::WriteAll(CFile& file) const {
    uint8_t chunk[kChunkValues * 4];
    for (int64_t done = 0; done < count;) {
        int64_t n = std::min<int64_t>(kChunkValues, count - done);
        for (int64_t k = 0; k < n; ++k)
            store_io::PutU32(chunk + 4 * k, static_cast<uint32_t>(data[done + k]));
        if (!file.Write(chunk, static_cast<uint32_t>(n * 4))) return false;
        done += n;
    }
    return true;
}

bool CVarArray::ReadAll(CFile& file) {
    uint8_t chunk[kChunkValues * 4];
    for (int64_t done = 0; done < count;) {
        int64_t n = std::min<int64_t>(kChunkValues, count - done);
        uint32_t got = file.Read(chunk, static_cast<uint32_t>(n * 4)) / 4;
        for (uint32_t k = 0; k < got; ++k)
            data[done + k] = static_cast<int32_t>(store_io::GetU32(chunk + 4 * k));
        // The division by 4 above has already dropped a value that the end of the file cuts in
        // two.
        if (got < n) return false;
        done += n;
    }
    return true;
}

void CVarArray::WriteRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) const {
    uint32_t stored = 0;
    if (!store_io::ReadU32(file, stored)) return;
    // A stored count with its top bit set reads as negative and is taken as an empty area.
    int64_t m = std::max<int64_t>(static_cast<int32_t>(stored), 0);
    int64_t from = std::max<int64_t>(std::min<int64_t>(first, int64_t(count) - 1), 0);
    int64_t to = std::min<int64_t>(last, int64_t(count) - 1);
    // With 2048 variables, first 2040, last 3000, an area of 5 and position 2, the run shrinks to
    // 8 values, then 5, then 3.
    int64_t n = store_io::FitInArea(std::min(to - from + 1, m), m, position);
    if (n <= 0) return;
    if (file.Seek(int64_t(position) * 4, CFile::current) < 0) return;
    uint8_t chunk[kChunkValues * 4];
    for (int64_t done = 0; done < n;) {
        int64_t step = std::min(kChunkValues, n - done);
        for (int64_t k = 0; k < step; ++k)
            store_io::PutU32(chunk + 4 * k, static_cast<uint32_t>(data[from + done + k]));
        if (!file.Write(chunk, static_cast<uint32_t>(step * 4))) return;
        done += step;
    }
}

void CVarArray::ReadRangeAt(CFile& file, int32_t first, int32_t last, int32_t position) {
    uint32_t stored = 0;
    if (!store_io::ReadU32(file, stored)) return;
    int64_t m = std::max<int64_t>(static_cast<int32_t>(stored), 0);
    int64_t from = std::max<int64_t>(first, 0);
    int64_t to = std::min<int64_t>(last, int64_t(count) - 1);
    int64_t n = store_io::FitInArea(std::min(to - from + 1, m), m, position);
    if (n <= 0) return;
    // The count has just been read, so the seek is relative to the area's first value.
    if (file.Seek(int64_t(position) * 4, CFile::current) < 0) return;
    uint8_t chunk[kChunkValues * 4];
    for (int64_t done = 0; done < n;) {
        int64_t step = std::min(kChunkValues, n - done);
        uint32_t got = file.Read(chunk, static_cast<uint32_t>(step * 4)) / 4;
        for (uint32_t k = 0; k < got; ++k)
            data[from + done + k] = static_cast<int32_t>(store_io::GetU32(chunk + 4 * k));
        if (got < step) return;
        done += step;
    }
}
