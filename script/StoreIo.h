// Little-endian helpers shared by the stores' file forms.
#pragma once

#include <cstdint>

class CFile;

namespace store_io {

inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool WriteU32(CFile& file, uint32_t value);
// False on a short read.
bool ReadU32(CFile& file, uint32_t& value);

// How many of n elements may go to an area of m elements from `position` on:
// never past the area's end, nothing for a position outside [0, m).
int64_t FitInArea(int64_t n, int64_t m, int64_t position);

}  // namespace store_io
