/*
 * Moves single 32-bit values through files as four little-endian bytes and clips runs to a fixed
 * area.
 */
#include "script/StoreIo.h"

#include <algorithm>

#include "io/File.h"

namespace store_io {

bool WriteU32(CFile& file, uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    return file.Write(bytes, 4);
}

bool ReadU32(CFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4) return false;
    value = GetU32(bytes);
    return true;
}

// Five elements at position 8 of a 10-element area give 2; a negative n comes back negative.
int64_t FitInArea(int64_t n, int64_t m, int64_t position) {
    if (position < 0 || position >= m) return 0;
    return std::min(n, m - position);
}

}  // namespace store_io
