// Byte arithmetic of the effects' frames, eight bytes at a time (one 128-bit register of words) through the
// compiler's vector types: v x w / 255 exactly for v, w <= 255, as
// (x + 1 + (x >> 8)) >> 8 in 16 bits (exact for x <= 65534).
#pragma once

#include <cstdint>
#include <cstring>

namespace pixel_math {

typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
inline constexpr int kLanes = 8;

inline Words8 Load(const uint8_t* p) {
    Bytes8 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Words8);
}
inline void Store(uint8_t* p, Words8 w) {
    const Bytes8 b = __builtin_convertvector(w, Bytes8);
    std::memcpy(p, &b, sizeof b);
}
inline Words8 Div255(Words8 x) {
    return (x + 1 + (x >> 8)) >> 8;
}
inline uint16_t Div255(uint32_t x) {
    return uint16_t((x + 1 + (x >> 8)) >> 8);
}

}  // namespace pixel_math
