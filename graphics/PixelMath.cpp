// Row kernels of the effects' frames: the same sums in 8- and 16-byte steps.
#include "graphics/PixelMath.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace pixel_math {
namespace {

// Mixes two pictures, or a picture and a colour, for the frames of an effect, by one level for a
// whole row or by a weight that a mask value gives its pixel. Input is either four-byte pixels or
// groups of 32 pixels split into blue, green and red planes; grouped input must first be built by
// PackPlanes, PackMask and, for the soft edge, PackPairs, which share the order PlaneIndex gives.
// The public functions hand whole blocks to the vector kernels the processor can run and finish
// the rest in plain loops with the same rounding, so the join does not show.
#define PIXEL_MATH_KERNELS(SUFFIX, LANES, ATTR)                                                      \
    typedef uint8_t Bytes##SUFFIX __attribute__((vector_size(LANES)));                               \
    typedef uint16_t Words##SUFFIX __attribute__((vector_size(LANES * 2)));                          \
    ATTR void CrossfadeRun##SUFFIX(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,      \
                                   uint16_t l) {                                                     \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                            \
            Bytes##SUFFIX ba, bb;                                                                    \
            std::memcpy(&ba, a + i, LANES);                                                          \
            std::memcpy(&bb, b + i, LANES);                                                          \
            const Words##SUFFIX wa = __builtin_convertvector(ba, Words##SUFFIX) * l;                 \
            const Words##SUFFIX wb = __builtin_convertvector(bb, Words##SUFFIX) * l;                 \
            const Words##SUFFIX r = __builtin_convertvector(ba, Words##SUFFIX) -                     \
                                    ((wa + 1 + (wa >> 8)) >> 8) + ((wb + 1 + (wb >> 8)) >> 8);       \
            const Bytes##SUFFIX o = __builtin_convertvector(r, Bytes##SUFFIX);                       \
            std::memcpy(out + i, &o, LANES);                                                         \
        }                                                                                            \
    }                                                                                                \
    ATTR void ColourRun##SUFFIX(uint8_t* out, const uint8_t* p, int64_t n, const uint16_t base[4],   \
                                uint16_t w) {                                                        \
        Words##SUFFIX pattern;                                                                       \
        for (int k = 0; k < LANES; ++k) pattern[k] = base[k & 3];                                    \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                            \
            Bytes##SUFFIX bp;                                                                        \
            std::memcpy(&bp, p + i, LANES);                                                          \
            const Words##SUFFIX x = pattern + __builtin_convertvector(bp, Words##SUFFIX) * w;        \
            const Bytes##SUFFIX o = __builtin_convertvector((x + 1 + (x >> 8)) >> 8, Bytes##SUFFIX); \
            std::memcpy(out + i, &o, LANES);                                                         \
        }                                                                                            \
    }
// Works out (o x scale + (n - o) x weight) >> 8 in 16-bit words that wrap. n - o may be negative,
// but the wrapped sum is right as long as the true sum fits in 16 bits. scale4 and weight4 hold a
// value's factor in four words, so one 8-byte copy serves the four bytes of a pixel. LANES bytes
// make LANES / 4 pixels, which is why the mask is read from i >> 2. `keep` lets three bytes of a
// pixel through and zeroes the last one when `fourth` is 0.
#define PIXEL_MATH_MASK_KERNEL(SUFFIX, LANES, ATTR)                                                    \
    typedef uint8_t MaskBytes##SUFFIX __attribute__((vector_size(LANES)));                             \
    typedef uint16_t MaskWords##SUFFIX __attribute__((vector_size(LANES * 2)));                        \
    ATTR void MaskedRun##SUFFIX(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, \
                                int64_t bytes, const uint64_t* scale4, const uint64_t* weight4,        \
                                uint16_t fourth) {                                                     \
        MaskWords##SUFFIX keep;                                                                        \
        for (int k = 0; k < LANES; ++k) keep[k] = (k & 3) == 3 ? fourth : 0xFF;                        \
        for (int64_t i = 0; i + LANES <= bytes; i += LANES) {                                          \
            MaskWords##SUFFIX sv, wv;                                                                  \
            for (int k = 0; k < LANES / 4; ++k) {                                                      \
                const uint8_t m = mask[(i >> 2) + k];                                                  \
                std::memcpy(reinterpret_cast<uint8_t*>(&sv) + 8 * k, &scale4[m], 8);                   \
                std::memcpy(reinterpret_cast<uint8_t*>(&wv) + 8 * k, &weight4[m], 8);                  \
            }                                                                                          \
            MaskBytes##SUFFIX bn, bo;                                                                  \
            std::memcpy(&bn, n + i, LANES);                                                            \
            std::memcpy(&bo, o + i, LANES);                                                            \
            const MaskWords##SUFFIX vn = __builtin_convertvector(bn, MaskWords##SUFFIX);               \
            const MaskWords##SUFFIX vo = __builtin_convertvector(bo, MaskWords##SUFFIX);               \
            const MaskWords##SUFFIX r = ((vo * sv + (vn - vo) * wv) >> 8) & keep;                      \
            const MaskBytes##SUFFIX b = __builtin_convertvector(r, MaskBytes##SUFFIX);                 \
            std::memcpy(out + i, &b, LANES);                                                           \
        }                                                                                              \
    }

// The 8-byte forms carry no target attribute, so they run where AVX2 is absent. They divide by 255
// as (x + 1 + (x >> 8)) >> 8 in 16-bit words, exact up to x = 65279; from 65280 on the sum wraps.
// A crossfade with a level of at most 255 stays below that, since 255 x 255 is 65025. In the
// colour mix, base + p x weight has to stay below it too.
PIXEL_MATH_KERNELS(8, 8, )
PIXEL_MATH_MASK_KERNEL(8, 8, )

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PIXEL_MATH_AVX2 1
// The 32-byte word vectors stay inside these functions; the note on their
// calling convention does not apply.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
PIXEL_MATH_MASK_KERNEL(16, 16, __attribute__((target("avx2"))))
bool HasAvx2() {
    // The processor is asked once, on the first call, and later calls read the stored answer. A
    // function built for AVX2 may be entered only after this has returned true; a processor
    // without it would stop at an illegal instruction.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// 32 bytes a step. v x level / 255 for a byte v is the high word of
// v x k with k = ceil(level x 65536 / 255) (level < 255): the product
// overshoots v x level / 255 by less than 255 / 65536, while a quotient that is
// not whole lies at least 1 / 255 below the next whole number.
__attribute__((target("avx2"))) void CrossfadeRun32(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                    int64_t n, uint16_t level) {
    // Adding 254 before the division rounds it up. For level 128, k is 32897, and a byte of 200
    // gives 200 x 32897 >> 16 = 100, the same as 200 x 128 / 255 rounded down. Level 255 would
    // need k = 65536, which does not fit in 16 bits, so callers must handle it before this point.
    const __m256i k = _mm256_set1_epi16(int16_t(uint16_t((uint32_t(level) * 65536 + 254) / 255)));
    const __m256i zero = _mm256_setzero_si256();
    for (int64_t i = 0; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // The unpacks and the pack both work inside 128-bit halves, so the bytes come back in
        // their first order and no permute is needed.
        const __m256i ta = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(va, zero), k),
                                               _mm256_mulhi_epu16(_mm256_unpackhi_epi8(va, zero), k));
        const __m256i tb = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(vb, zero), k),
                                               _mm256_mulhi_epu16(_mm256_unpackhi_epi8(vb, zero), k));
        // Subtracting first is sound because ta is at most va. The full sum is at most (255 -
        // level) + level = 255, so the byte addition does not wrap either.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi8(_mm256_sub_epi8(va, ta), tb));
    }
}

// The crossfade of 32 bytes: v - v x level / 255 + w x level / 255 (see CrossfadeRun32).
__attribute__((target("avx2"))) inline __m256i CrossfadeStep(__m256i va, __m256i vb, __m256i k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ta = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(va, zero), k),
                                           _mm256_mulhi_epu16(_mm256_unpackhi_epi8(va, zero), k));
    const __m256i tb = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(vb, zero), k),
                                           _mm256_mulhi_epu16(_mm256_unpackhi_epi8(vb, zero), k));
    return _mm256_add_epi8(_mm256_sub_epi8(va, ta), tb);
}

// `Whole` is settled at compile time. When it is true the result is b's plane as it stands: `a` is
// not loaded and `k` has no effect, which is how a level of 255 gets by without a multiplier.
template <bool Whole>
__attribute__((target("avx2"))) inline __m256i PlaneStep(const uint8_t* a, const uint8_t* b, __m256i k) {
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    if (Whole) return vb;
    return CrossfadeStep(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), vb, k);
}

// A group a step: the three planes' crossfades, then the bytes put back in
// pixel order by unpacking (which is why the planes hold the pixels in the
// order PlaneIndex gives).
template <bool Whole>
__attribute__((target("avx2"))) void PlanesRun32(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                 int64_t groups, __m256i k) {
    const __m256i zero = _mm256_setzero_si256();
    for (int64_t g = 0; g < groups; ++g) {
        const uint8_t* ga = a + g * kGroupBytes;
        const uint8_t* gb = b + g * kGroupBytes;
        const __m256i blue = PlaneStep<Whole>(ga, gb, k);
        const __m256i green = PlaneStep<Whole>(ga + 32, gb + 32, k);
        const __m256i red = PlaneStep<Whole>(ga + 64, gb + 64, k);
        // The unpacks pair bytes within each 128-bit half, so the first output vector takes plane
        // bytes 0..3 from the lower half and 16..19 from the upper one. Plane byte 16 is therefore
        // pixel 4, and plane byte 4 is pixel 8. The zero unpacked with red becomes the fourth byte
        // of each pixel.
        const __m256i bgLow = _mm256_unpacklo_epi8(blue, green);
        const __m256i bgHigh = _mm256_unpackhi_epi8(blue, green);
        const __m256i rLow = _mm256_unpacklo_epi8(red, zero);
        const __m256i rHigh = _mm256_unpackhi_epi8(red, zero);
        __m256i* to = reinterpret_cast<__m256i*>(out + g * kGroupPixels * 4);
        _mm256_storeu_si256(to, _mm256_unpacklo_epi16(bgLow, rLow));
        _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi16(bgLow, rLow));
        _mm256_storeu_si256(to + 2, _mm256_unpacklo_epi16(bgHigh, rHigh));
        _mm256_storeu_si256(to + 3, _mm256_unpackhi_epi16(bgHigh, rHigh));
    }
}

// The grouped crossfade. It writes 128 bytes of pixels for each group it reads, with the fourth
// byte of a pixel set to 0 whatever the level is.
__attribute__((target("avx2"))) void CrossfadePlanes32(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                       int64_t groups, uint16_t level) {
    // At 255 the multiplier would be 65536 and wrap to 0, which would show picture a instead of b.
    // The copying form is used instead, and its zero `k` is a placeholder argument.
    if (level >= 255) {
        PlanesRun32<true>(out, a, b, groups, _mm256_setzero_si256());
        return;
    }
    const __m256i k = _mm256_set1_epi16(int16_t(uint16_t((uint32_t(level) * 65536 + 254) / 255)));
    PlanesRun32<false>(out, a, b, groups, k);
}

// Adds the base and divides by 255. The product and the sum keep 16 bits only, so pattern + word x
// weight must stay below 65536. With a base of 1000, a weight of 100 and a byte of 50, x is 6000;
// 6000 x 32897 >> 16 is 3011, and 3011 >> 7 is 23, which is 6000 / 255 rounded down.
__attribute__((target("avx2"))) inline __m256i ColourDivide(__m256i words, __m256i pattern, __m256i weight,
                                                            __m256i magic) {
    const __m256i x = _mm256_add_epi16(pattern, _mm256_mullo_epi16(words, weight));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, magic), 7);
}

// 32 bytes a step; x / 255 for x < 65536 is the high word of x x 0x8081
// shifted right by 7.
__attribute__((target("avx2"))) void ColourRun32(uint8_t* out, const uint8_t* p, int64_t n,
                                                 const uint16_t base[4], uint16_t w) {
    // Four bases repeated over 16 words. Both unpacked halves start at a byte offset that is a
    // multiple of 4 (0 and 16, or 8 and 24), so the one pattern lines up with the pixel bytes in
    // both.
    const __m256i pattern =
        _mm256_setr_epi16(int16_t(base[0]), int16_t(base[1]), int16_t(base[2]), int16_t(base[3]),
                          int16_t(base[0]), int16_t(base[1]), int16_t(base[2]), int16_t(base[3]),
                          int16_t(base[0]), int16_t(base[1]), int16_t(base[2]), int16_t(base[3]),
                          int16_t(base[0]), int16_t(base[1]), int16_t(base[2]), int16_t(base[3]));
    const __m256i weight = _mm256_set1_epi16(int16_t(w));
    const __m256i magic = _mm256_set1_epi16(int16_t(0x8081));
    const __m256i zero = _mm256_setzero_si256();
    for (int64_t i = 0; i + 32 <= n; i += 32) {
        const __m256i vp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i lo = ColourDivide(_mm256_unpacklo_epi8(vp, zero), pattern, weight, magic);
        const __m256i hi = ColourDivide(_mm256_unpackhi_epi8(vp, zero), pattern, weight, magic);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
}

// The 8 mask bytes of pixels 8j..8j+7 of a 32-pixel step, each four times.
__attribute__((target("avx2"))) inline __m256i Spread(__m256i perPixel, __m256i ctrl, int j) {
    // The wanted 8 bytes are copied to both 128-bit halves first, because the byte shuffle that
    // follows cannot reach across them. For j = 1 this is bytes 8..15, so pixel 9 sits at index 1
    // and ends up in bytes 4..7 of the result.
    __m256i q;
    switch (j) {
        case 0: q = _mm256_permute4x64_epi64(perPixel, 0x00); break;
        case 1: q = _mm256_permute4x64_epi64(perPixel, 0x55); break;
        case 2: q = _mm256_permute4x64_epi64(perPixel, 0xAA); break;
        default: q = _mm256_permute4x64_epi64(perPixel, 0xFF); break;
    }
    return _mm256_shuffle_epi8(q, ctrl);
}

// Indices that repeat bytes 0..3 four times in the lower half and bytes 4..7 four times in the
// upper half. They rely on Spread having put the same 8 bytes in both halves.
__attribute__((target("avx2"))) inline __m256i SpreadControl() {
    return _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6,
                            6, 7, 7, 7, 7);
}

// The mask values of 32 pixels read as v (see MaskedRamp).
__attribute__((target("avx2"))) inline __m256i MaskValues(const uint8_t* mask, bool negate) {
    // Negating is a byte subtraction that wraps: 1 becomes 255, 200 becomes 56, and 0 stays 0.
    // That agrees with MaskValue, so 0 keeps its special meaning either way.
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask));
    return negate ? _mm256_sub_epi8(_mm256_setzero_si256(), m) : m;
}

// Pixels 8j..8j+7 of a 32-pixel step; `pairs` holds the pairs
// (255 - w, w) of pixels 0..7 and 16..23 (j even) or 8..15 and 24..31 (j odd).
// With the pixel bytes moved to -128..127 one multiply-add gives
// s = o x (255 - w) + n x w - 32640 exactly; (s + 128) >> 8 (a rounding
// multiply by 128) is then the result less 127.
template <int J>
__attribute__((target("avx2"))) inline __m256i RampValue(const uint8_t* n, const uint8_t* o, int64_t p,
                                                         __m256i pairs) {
    // A worked value: with o = 100, n = 200 and w = 64 the sum is 31900 and s is -740. The
    // rounding multiply gives (-740 + 128) >> 8 = -3, and adding 127 gives 124, which is 31900 >>
    // 8. s lies between -32640 and 32385, so the multiply-add does not saturate.
    const __m256i flip = _mm256_set1_epi8(int8_t(0x80));
    // Each weight pair is repeated for the four bytes of its pixel. The low unpack of a pixel
    // vector holds pixels 0, 1, 4 and 5 of the eight, the high unpack pixels 2, 3, 6 and 7, and
    // the two controls pick the pairs in that order.
    const __m256i lowCtrl = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9,
                                             8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i highCtrl = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13,
                                              12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    const int64_t at = (p + 8 * J) * 4;
    // Steps 0 and 1 use the lower half of their pairs and steps 2 and 3 the upper half. The half
    // is copied to both sides so that the shuffles can reach all eight pairs.
    const __m256i both = _mm256_permute2x128_si256(pairs, pairs, J < 2 ? 0x00 : 0x11);
    const __m256i vo = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + at)), flip);
    const __m256i vn = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + at)), flip);
    const __m256i lo = _mm256_maddubs_epi16(_mm256_shuffle_epi8(both, lowCtrl), _mm256_unpacklo_epi8(vo, vn));
    const __m256i hi =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(both, highCtrl), _mm256_unpackhi_epi8(vo, vn));
    const __m256i scale = _mm256_set1_epi16(128);
    const __m256i r = _mm256_packs_epi16(_mm256_mulhrs_epi16(lo, scale), _mm256_mulhrs_epi16(hi, scale));
    return _mm256_add_epi8(r, _mm256_set1_epi8(127));
}

// Both pictures are loaded at the offset before the result is stored there, so `out` may be the
// same buffer as `n` or `o`.
template <int J>
__attribute__((target("avx2"))) inline void RampStep(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                     int64_t p, __m256i pairs) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (p + 8 * J) * 4), RampValue<J>(n, o, p, pairs));
}

// Pixels 8j..8j+7 of a table step: the blend, then the copies where `toOld`
// or `toNew` is set, then the fourth bytes cleared where `keep` says so.
template <int J>
__attribute__((target("avx2"))) inline void TableStep(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                      int64_t p, __m256i pairs, __m256i toOld, __m256i toNew,
                                                      __m256i keep) {
    const __m256i ctrl = SpreadControl();
    const int64_t at = (p + 8 * J) * 4;
    // The blend divides by 256 while its weights add up to 255, so even weight 0 turns a byte of
    // 200 into 200 x 255 >> 8 = 199. Pixels that must be exact copies are for that reason taken
    // from the pictures themselves in the two steps that follow.
    __m256i r = RampValue<J>(n, o, p, pairs);
    r = _mm256_blendv_epi8(r, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + at)),
                           Spread(toOld, ctrl, J));
    r = _mm256_blendv_epi8(r, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + at)),
                           Spread(toNew, ctrl, J));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_and_si256(r, keep));
}

// 32 pixels a step with a weight and a choice (0 blend, 1 old, 2 new) per
// mask value, looked up 16 values at a time by byte shuffles.
__attribute__((target("avx2"))) void TableRun32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                const uint8_t* mask, int64_t pixels,
                                                const uint8_t weightOf[256], const uint8_t choiceOf[256],
                                                bool clearFourth) {
    // Each row of 16 table entries is placed in both 128-bit halves, since a byte shuffle looks up
    // within its own half.
    __m256i weights[16], choices[16];
    for (int k = 0; k < 16; ++k) {
        weights[k] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weightOf + 16 * k)));
        choices[k] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(choiceOf + 16 * k)));
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // A pixel is read as a little-endian 32-bit word, so 0x00FFFFFF clears its fourth byte and
    // leaves the other three.
    const __m256i keep = clearFourth ? _mm256_set1_epi32(0x00FFFFFF) : _mm256_set1_epi8(int8_t(0xFF));
    for (int64_t p = 0; p + 32 <= pixels; p += 32) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + p));
        const __m256i lo = _mm256_and_si256(m, nibble);
        // There is no byte shift, so the words are shifted and the bits that came over from the
        // neighbouring byte are masked off.
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(m, 4), nibble);
        __m256i w = _mm256_setzero_si256(), c = _mm256_setzero_si256(), k = _mm256_setzero_si256();
        // Every row is looked up by the low four bits, and the row whose number equals the high
        // four bits is kept. A mask value of 0x3A has low part 10 and high part 3, so it takes
        // entry 10 of row 3, which is table entry 58. `k` counts the rows in step with `t`.
        for (int t = 0; t < 16; ++t) {
            const __m256i hit = _mm256_cmpeq_epi8(hi, k);
            w = _mm256_blendv_epi8(w, _mm256_shuffle_epi8(weights[t], lo), hit);
            c = _mm256_blendv_epi8(c, _mm256_shuffle_epi8(choices[t], lo), hit);
            k = _mm256_add_epi8(k, _mm256_set1_epi8(1));
        }
        // Flipping the bits of a byte gives 255 - w. The pairs are laid out with the weight of `o`
        // first, which RampValue needs because it unpacks `o` before `n`.
        const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi8(int8_t(0xFF)));
        const __m256i even = _mm256_unpacklo_epi8(inverse, w), odd = _mm256_unpackhi_epi8(inverse, w);
        const __m256i toOld = _mm256_cmpeq_epi8(c, _mm256_set1_epi8(1));
        const __m256i toNew = _mm256_cmpeq_epi8(c, _mm256_set1_epi8(2));
        TableStep<0>(out, n, o, p, even, toOld, toNew, keep);
        TableStep<1>(out, n, o, p, odd, toOld, toNew, keep);
        TableStep<2>(out, n, o, p, even, toOld, toNew, keep);
        TableStep<3>(out, n, o, p, odd, toOld, toNew, keep);
    }
}

// 32 pixels a step.
__attribute__((target("avx2"))) void RampRun32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                               const uint8_t* mask, int64_t pixels, bool negate,
                                               int32_t shift) {
    const __m256i zero = _mm256_setzero_si256();
    // At most one of `up` and `down` is not zero. Holding the shift to 255 loses nothing, because
    // a shift that large already drives the weights to 0 or 255.
    const __m256i up = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(shift, 0, 255))));
    const __m256i down = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(-shift, 0, 255))));
    for (int64_t p = 0; p + 32 <= pixels; p += 32) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + p));
        const __m256i v = negate ? _mm256_sub_epi8(zero, m) : m;
        // The saturating add and subtract give v + shift held to 0..255: with a shift of -40, 30
        // becomes 0 and 200 becomes 160. A mask value of 0 is forced back to weight 0, or a
        // positive shift would start to show `n` there.
        const __m256i w =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(m, zero), _mm256_subs_epu8(_mm256_adds_epu8(v, up), down));
        const __m256i keep = _mm256_xor_si256(w, _mm256_set1_epi8(int8_t(0xFF)));
        const __m256i even = _mm256_unpacklo_epi8(keep, w), odd = _mm256_unpackhi_epi8(keep, w);
        RampStep<0>(out, n, o, p, even);
        RampStep<1>(out, n, o, p, odd);
        RampStep<2>(out, n, o, p, even);
        RampStep<3>(out, n, o, p, odd);
    }
}

// A hard cut: a pixel comes whole from `n` where its v is above 0 and below `limit`, and whole
// from `o` elsewhere. Nothing is blended, so the fourth byte is copied along with the others.
__attribute__((target("avx2"))) void CutRun32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                              const uint8_t* mask, int64_t pixels, bool negate,
                                              int32_t limit) {
    const __m256i ctrl = SpreadControl();
    const __m256i zero = _mm256_setzero_si256();
    // v < limit as v = min(v, limit - 1) for limit >= 1; no v is below 0.
    const __m256i top = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(limit - 1, 0, 255))));
    // With a limit of 1 or less no v above 0 can be below it, so `o` is kept throughout. A limit
    // above 255 holds `top` at 255 and lets every v except 0 take `n`.
    const bool none = limit <= 1;
    for (int64_t p = 0; p + 32 <= pixels; p += 32) {
        const __m256i v = MaskValues(mask + p, negate);
        __m256i sel =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v));
        if (none) sel = zero;
        for (int j = 0; j < 4; ++j) {
            const int64_t at = (p + 8 * j) * 4;
            const __m256i vo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + at));
            const __m256i vn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                                _mm256_blendv_epi8(vo, vn, Spread(sel, ctrl, j)));
        }
    }
}

// 32 ranges a step, a byte compare each way.
__attribute__((target("avx2"))) void RangesRun32(uint64_t* bits, const uint8_t* low, const uint8_t* high,
                                                 int64_t count, uint8_t lo, uint8_t hi) {
    const __m256i vlo = _mm256_set1_epi8(int8_t(lo)), vhi = _mm256_set1_epi8(int8_t(hi));
    for (int64_t r = 0; r + 32 <= count; r += 32) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + r));
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high + r));
        // There is no unsigned byte compare, so "l is at most h" is tested as max(l, h) = h, and
        // the other two tests are built the same way. A range whose low end is above its high end
        // fails this first test and counts as empty.
        const __m256i ordered = _mm256_cmpeq_epi8(_mm256_max_epu8(l, h), h);
        const __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(l, vhi), l);
        const __m256i above = _mm256_cmpeq_epi8(_mm256_max_epu8(h, vlo), h);
        const uint32_t hit =
            uint32_t(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(ordered, below), above)));
        // Two steps fill one 64-bit word: r & 63 is 0 for the first and 32 for the second. The
        // bits are added to what is there, so the caller must have cleared the words.
        bits[r >> 6] |= uint64_t(hit) << (r & 63);
    }
}

// ---- the rule mixes over planes: a weight or a choice per byte of a plane ----

// The planes of a group back in pixel order (see PlanesRun32).
__attribute__((target("avx2"))) inline void StorePlanes(uint8_t* out, __m256i blue, __m256i green,
                                                        __m256i red) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bgLow = _mm256_unpacklo_epi8(blue, green), bgHigh = _mm256_unpackhi_epi8(blue, green);
    const __m256i rLow = _mm256_unpacklo_epi8(red, zero), rHigh = _mm256_unpackhi_epi8(red, zero);
    __m256i* to = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(to, _mm256_unpacklo_epi16(bgLow, rLow));
    _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi16(bgLow, rLow));
    _mm256_storeu_si256(to + 2, _mm256_unpacklo_epi16(bgHigh, rHigh));
    _mm256_storeu_si256(to + 3, _mm256_unpackhi_epi16(bgHigh, rHigh));
}

// (o x (255 - w) + n x w) >> 8 for the 32 bytes of a plane, the pairs
// (255 - w, w) of bytes 0..7 and 16..23 in `low`, of 8..15 and 24..31 in
// `high` (see RampValue).
__attribute__((target("avx2"))) inline __m256i PlaneBlend(__m256i vo, __m256i vn, __m256i low, __m256i high) {
    // Same arithmetic as RampValue, but a plane holds one byte for a pixel, so the weight pairs
    // need no spreading. `o` has to be unpacked first to meet the 255 - w of each pair.
    const __m256i flip = _mm256_set1_epi8(int8_t(0x80)), scale = _mm256_set1_epi16(128);
    const __m256i so = _mm256_xor_si256(vo, flip), sn = _mm256_xor_si256(vn, flip);
    const __m256i lo = _mm256_maddubs_epi16(low, _mm256_unpacklo_epi8(so, sn));
    const __m256i hi = _mm256_maddubs_epi16(high, _mm256_unpackhi_epi8(so, sn));
    return _mm256_add_epi8(_mm256_packs_epi16(_mm256_mulhrs_epi16(lo, scale), _mm256_mulhrs_epi16(hi, scale)),
                           _mm256_set1_epi8(127));
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Blends every plane of a group by the weights `w`.
__attribute__((target("avx2"))) inline void BlendGroup(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                       __m256i w) {
    // A pixel has the same place in each of the three planes, so one set of weight pairs serves
    // blue, green and red.
    const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi8(int8_t(0xFF)));
    const __m256i low = _mm256_unpacklo_epi8(inverse, w), high = _mm256_unpackhi_epi8(inverse, w);
    const __m256i blue = PlaneBlend(Load32(o), Load32(n), low, high);
    const __m256i green = PlaneBlend(Load32(o + 32), Load32(n + 32), low, high);
    const __m256i red = PlaneBlend(Load32(o + 64), Load32(n + 64), low, high);
    StorePlanes(out, blue, green, red);
}

// A group a step, each plane with its own base (see ColourRun32).
__attribute__((target("avx2"))) inline __m256i ColourPlane(const uint8_t* p, __m256i base, __m256i weight,
                                                           __m256i magic) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v = Load32(p);
    return _mm256_packus_epi16(ColourDivide(_mm256_unpacklo_epi8(v, zero), base, weight, magic),
                               ColourDivide(_mm256_unpackhi_epi8(v, zero), base, weight, magic));
}

// A plane holds a single colour, so its base fills a whole vector and the four-step pattern of
// ColourRun32 is not needed. The limits of ColourDivide on base + byte x weight hold here too.
__attribute__((target("avx2"))) void ColourPlanes32(uint8_t* out, const uint8_t* planes, int64_t groups,
                                                    const uint16_t base[3], uint16_t w) {
    const __m256i blueBase = _mm256_set1_epi16(int16_t(base[0]));
    const __m256i greenBase = _mm256_set1_epi16(int16_t(base[1]));
    const __m256i redBase = _mm256_set1_epi16(int16_t(base[2]));
    const __m256i weight = _mm256_set1_epi16(int16_t(w));
    const __m256i magic = _mm256_set1_epi16(int16_t(0x8081));
    for (int64_t g = 0; g < groups; ++g) {
        const uint8_t* p = planes + g * kGroupBytes;
        StorePlanes(out + g * 128, ColourPlane(p, blueBase, weight, magic),
                    ColourPlane(p + 32, greenBase, weight, magic),
                    ColourPlane(p + 64, redBase, weight, magic));
    }
}

// The weights are formed as in RampRun32, but `values` is read as v directly, with no negating,
// and must already be in plane order. StorePlanes sets the fourth byte to 0, whereas RampRun32
// blends it.
__attribute__((target("avx2"))) void RampPlanes32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                  const uint8_t* values, int64_t groups, int32_t shift) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i up = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(shift, 0, 255))));
    const __m256i down = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(-shift, 0, 255))));
    for (int64_t g = 0; g < groups; ++g) {
        const __m256i v = Load32(values + g * 32);
        const __m256i w =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(v, zero), _mm256_subs_epu8(_mm256_adds_epu8(v, up), down));
        BlendGroup(out + g * 128, n + g * kGroupBytes, o + g * kGroupBytes, w);
    }
}

// The choice of CutRun32 made once for a group and applied to the three planes. `any` turns every
// choice off when the limit leaves no room for a v above 0.
__attribute__((target("avx2"))) void CutPlanes32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                                 const uint8_t* values, int64_t groups, int32_t limit) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi8(int8_t(uint8_t(std::clamp(limit - 1, 0, 255))));
    const __m256i any = limit <= 1 ? zero : _mm256_set1_epi8(-1);
    for (int64_t g = 0; g < groups; ++g) {
        const __m256i v = Load32(values + g * 32);
        const __m256i sel = _mm256_and_si256(
            _mm256_andnot_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v)),
            any);
        const uint8_t* gn = n + g * kGroupBytes;
        const uint8_t* go = o + g * kGroupBytes;
        StorePlanes(out + g * 128, _mm256_blendv_epi8(Load32(go), Load32(gn), sel),
                    _mm256_blendv_epi8(Load32(go + 32), Load32(gn + 32), sel),
                    _mm256_blendv_epi8(Load32(go + 64), Load32(gn + 64), sel));
    }
}

// The soft edge's blend weights in fixed point: for the mask values v of the
// window lo <= v < hi that blend, j = v - lo and x = a - b x j with
// a = ceil(255 x s(lo) x 2^24 / duration) and b = floor(255 x edge x 2^24 / duration)
// exceeds 255 x s(v) x 2^24 / duration by less than 256 (one part in 2^24 from
// a, and less than one from b for each of up to 255 steps). A quotient by the
// duration that is not whole lies at least 1 / duration below the next whole
// number, so for a duration up to 65536 the top byte of x is the weight itself.
// Eight pixels a step: each pixel's weight pair (255 - w, w) is shuffled out of
// its 32-bit lane for the multiply-add of RampValue.
struct EdgeWindow {
    // lo is at most hi. lo = hi means that no value blends; lo = 256 means that every pixel takes
    // n, and hi = 0 that every pixel keeps o.
    int32_t lo = 0, hi = 0;  // v < lo takes n, v >= hi keeps o
    // s is below the duration wherever a value blends, so `a` is at most 255 x 2^24 and fits in 32
    // bits.
    uint32_t a = 0, b = 0;
};

// Takes raw mask values and turns them into v itself when `Negate` is set, unlike the grouped
// form, whose values are v already. The remainder of pixels modulo 8 is left to the caller.
template <bool Negate>
__attribute__((target("avx2"))) void EdgeRun32(uint8_t* out, const uint8_t* n, const uint8_t* o,
                                               const uint8_t* mask, int64_t pixels, const EdgeWindow& win) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_set1_epi32(win.lo), lastBlend = _mm256_set1_epi32(win.hi - 1);
    const __m256i a = _mm256_set1_epi32(int32_t(win.a)), b = _mm256_set1_epi32(int32_t(win.b));
    const __m256i byteOnly = _mm256_set1_epi32(0xFF);
    // The weight is the top byte of its 32-bit lane, at offsets 3, 7, 11 and 15 of each half. This
    // control repeats the weights of the first two pixels of a half eight times, one pair for each
    // of the four bytes; the next one does the same for the other two.
    const __m256i pairLow = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 3, 3, 3, 3, 3, 3,
                                             3, 3, 7, 7, 7, 7, 7, 7, 7, 7);
    const __m256i pairHigh = _mm256_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,
                                              11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15);
    const __m256i inverse = _mm256_set1_epi16(0x00FF);  // 255 - w in the even bytes
    const __m256i flip = _mm256_set1_epi8(int8_t(0x80));
    const __m256i scale = _mm256_set1_epi16(128), bias = _mm256_set1_epi8(127);
    const __m256i keep = _mm256_set1_epi32(0x00FFFFFF);
    for (int64_t p = 0; p + 8 <= pixels; p += 8) {
        __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + p)));
        // The subtraction is done in 32 bits, so the result is cut back to a byte: 1 becomes 255
        // and 0 stays 0.
        if (Negate) v = _mm256_and_si256(_mm256_sub_epi32(zero, v), byteOnly);
        const __m256i toNew = _mm256_cmpgt_epi32(low, v);
        const __m256i toOld = _mm256_cmpgt_epi32(v, lastBlend);
        // For a v outside the window x has no meaning. That does no harm, because such pixels are
        // overwritten from `vn` or `vo` after the blend.
        const __m256i x = _mm256_sub_epi32(a, _mm256_mullo_epi32(b, _mm256_sub_epi32(v, low)));
        const __m256i wl = _mm256_xor_si256(_mm256_shuffle_epi8(x, pairLow), inverse);
        const __m256i wh = _mm256_xor_si256(_mm256_shuffle_epi8(x, pairHigh), inverse);
        const __m256i vo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + p * 4));
        const __m256i vn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + p * 4));
        const __m256i so = _mm256_xor_si256(vo, flip), sn = _mm256_xor_si256(vn, flip);
        const __m256i lo = _mm256_maddubs_epi16(wl, _mm256_unpacklo_epi8(so, sn));
        const __m256i hi = _mm256_maddubs_epi16(wh, _mm256_unpackhi_epi8(so, sn));
        __m256i r = _mm256_add_epi8(
            _mm256_packs_epi16(_mm256_mulhrs_epi16(lo, scale), _mm256_mulhrs_epi16(hi, scale)), bias);
        r = _mm256_blendv_epi8(r, vo, toOld);
        r = _mm256_blendv_epi8(r, vn, toNew);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p * 4), _mm256_and_si256(r, keep));
    }
}

// Four-byte pixels into planes, a group a step: the inverse of StorePlanes.
// Each 128-bit lane of a pixel vector holds four pixels whose plane places are
// consecutive; a byte shuffle gathers their blue, green and red bytes, and
// 32- and 64-bit unpacks put the four vectors' runs side by side.
__attribute__((target("avx2"))) void PackPlanes32(uint8_t* planes, const uint8_t* pixels, int64_t groups) {
    const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                            1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int64_t g = 0; g < groups; ++g) {
        const uint8_t* from = pixels + g * kGroupPixels * 4;
        const __m256i v0 = _mm256_shuffle_epi8(Load32(from), gather);
        const __m256i v1 = _mm256_shuffle_epi8(Load32(from + 32), gather);
        const __m256i v2 = _mm256_shuffle_epi8(Load32(from + 64), gather);
        const __m256i v3 = _mm256_shuffle_epi8(Load32(from + 96), gather);
        // The low unpacks collect blue and green. The high ones collect red and the fourth bytes,
        // and since just the red half of those is stored, the fourth bytes are dropped.
        const __m256i bg01 = _mm256_unpacklo_epi32(v0, v1), bg23 = _mm256_unpacklo_epi32(v2, v3);
        const __m256i r01 = _mm256_unpackhi_epi32(v0, v1), r23 = _mm256_unpackhi_epi32(v2, v3);
        __m256i* to = reinterpret_cast<__m256i*>(planes + g * kGroupBytes);
        _mm256_storeu_si256(to, _mm256_unpacklo_epi64(bg01, bg23));
        _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi64(bg01, bg23));
        _mm256_storeu_si256(to + 2, _mm256_unpacklo_epi64(r01, r23));
    }
}

// The soft edge over pairs (see EdgeMix::RunPairs), a group a step. With the
// pixels' bytes as pairs (o - 128, n - 128) and the weights as (255 - w, w),
// one multiply-add gives (o x (255 - w) + n x w) - 32640 for 16 bytes; adding
// 32640 back, and 255 for a pixel that copies o (weights 255, 0) or n (0, 255),
// makes the high byte the pixel's byte: (255 x o + 255) >> 8 is o.
__attribute__((target("avx2"))) inline __m256i PairsPlane(const uint8_t* first, const uint8_t* second,
                                                          __m256i low, __m256i high, __m256i biasLow,
                                                          __m256i biasHigh) {
    // The sum is signed before the bias and runs from 0 to 65025 as an unsigned word after it, or
    // up to 65280 for a copied pixel. It therefore must be shifted down as unsigned. `first` holds
    // the pairs of plane bytes 0..7 and 16..23 and `second` the rest, which is the order the pack
    // expects.
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(low, Load32(first)), biasLow);
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(high, Load32(second)), biasHigh);
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// The weights of 16 values j in 16-bit lanes as the high byte of the high word
// of x = a - b x j (see EdgeWindow): with a = aH:aL and b = bH:bL in words,
// that word is aH - lo(bH x j) - hi(bL x j) - (aL < lo(bL x j)) in 16-bit
// arithmetic that wraps.
__attribute__((target("avx2"))) inline __m256i EdgeWeightWords(__m256i j, __m256i aHighLess1, __m256i aLow,
                                                               __m256i bHigh, __m256i bLow) {
    const __m256i low = _mm256_mullo_epi16(bLow, j);
    // The compare gives -1 where the low words do not borrow. Subtracting that -1 adds back the
    // one already taken from aHighLess1, so a lane that does borrow stays one lower, as it should.
    const __m256i noBorrow = _mm256_cmpeq_epi16(_mm256_max_epu16(aLow, low), aLow);
    __m256i high = _mm256_sub_epi16(aHighLess1, _mm256_mullo_epi16(bHigh, j));
    high = _mm256_sub_epi16(_mm256_sub_epi16(high, _mm256_mulhi_epu16(bLow, j)), noBorrow);
    // The high byte of x's high word is the weight. Lanes whose j lies outside the window hold
    // leftovers, which the caller masks out.
    return _mm256_srli_epi16(high, 8);
}

// 32 bytes of a 32-byte table, indexed 0..31.
__attribute__((target("avx2"))) inline __m256i Look32(const uint8_t* table, __m256i index, __m256i upper) {
    // The shuffle uses the low four bits of an index, so both 16-byte halves of the table are
    // looked up and bit 7 of `upper` picks the second for 16..31. All 32 bytes from `table` on are
    // read, whatever the indices are.
    const __m256i first =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    const __m256i second =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16)));
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(first, index), _mm256_shuffle_epi8(second, index), upper);
}

// Mixes groups that PackPairs has interleaved, which saves moving and unpacking the bytes for
// every frame. Each group gets its weights from the tables or by arithmetic, depending on its
// entry in `bases`, and from there on both kinds take the same path.
__attribute__((target("avx2"))) void EdgePairs32(uint8_t* out, const uint8_t* first, const uint8_t* second,
                                                 const uint8_t* values, const int16_t* bases, int64_t groups,
                                                 const EdgeWindow& win, const uint8_t* weightOf,
                                                 const uint8_t* copyOf) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
    const __m256i flip = _mm256_set1_epi8(int8_t(0x80)), sum = _mm256_set1_epi16(32640);
    const __m256i lo = _mm256_set1_epi16(int16_t(win.lo));
    // The high word of `a` is stored one lower because EdgeWeightWords adds the one back where
    // there is no borrow. The two have to be changed together.
    const __m256i aHighLess1 = _mm256_set1_epi16(int16_t(uint16_t((win.a >> 16) - 1)));
    const __m256i aLow = _mm256_set1_epi16(int16_t(uint16_t(win.a)));
    const __m256i bHigh = _mm256_set1_epi16(int16_t(uint16_t(win.b >> 16)));
    const __m256i bLow = _mm256_set1_epi16(int16_t(uint16_t(win.b)));
    // v < lo and v > hi - 1 as signed compares of v - 128; lo = 256 and hi = 0
    // (every value takes n, or keeps o) on their own.
    const __m256i newBelow = _mm256_set1_epi8(int8_t(uint8_t(std::min(win.lo, 255) ^ 0x80)));
    const __m256i allNew = win.lo >= 256 ? ones : zero;
    const __m256i oldAbove = _mm256_set1_epi8(int8_t(uint8_t(std::max(win.hi - 1, 0) ^ 0x80)));
    const __m256i allOld = win.hi <= 0 ? ones : zero;
    for (int64_t g = 0; g < groups; ++g) {
        const __m256i v = Load32(values + g * 32);
        __m256i w, copy;
        // A base of 0 or more says that the group's values are stored as v - base, each in 0..31.
        // The lookup reads 32 entries from the base on, and the constructor fills 256, so a base
        // must not exceed 224. A negative base says that the values are v itself.
        if (bases[g] >= 0) {
            // A run of values base..base + 31, held as v - base: the weights
            // from the frame's tables.
            const __m256i upper = _mm256_slli_epi16(v, 3);  // bit 4 of each index to bit 7
            w = Look32(weightOf + bases[g], v, upper);
            copy = Look32(copyOf + bases[g], v, upper);
        } else {
            // AVX2 compares bytes as signed numbers. Flipping the top bit of both sides turns an
            // unsigned comparison into a signed one with the same outcome.
            const __m256i signedV = _mm256_xor_si256(v, flip);
            const __m256i toNew = _mm256_or_si256(_mm256_cmpgt_epi8(newBelow, signedV), allNew);
            const __m256i toOld = _mm256_or_si256(_mm256_cmpgt_epi8(signedV, oldAbove), allOld);
            const __m256i jLow = _mm256_sub_epi16(_mm256_unpacklo_epi8(v, zero), lo);
            const __m256i jHigh = _mm256_sub_epi16(_mm256_unpackhi_epi8(v, zero), lo);
            w = _mm256_packus_epi16(EdgeWeightWords(jLow, aHighLess1, aLow, bHigh, bLow),
                                    EdgeWeightWords(jHigh, aHighLess1, aLow, bHigh, bLow));
            copy = _mm256_or_si256(toNew, toOld);
            // Copied pixels get a weight of exactly 0 or 255 here in place of the leftover
            // arithmetic. Together with the extra 255 in the bias, this makes PairsPlane return
            // the picture's byte unchanged.
            w = _mm256_or_si256(_mm256_andnot_si256(copy, w), toNew);
        }
        const __m256i inverse = _mm256_xor_si256(w, ones);
        const __m256i low = _mm256_unpacklo_epi8(inverse, w), high = _mm256_unpackhi_epi8(inverse, w);
        // The bias is 32640 for a blended pixel and 32640 + 255 for a copied one. With o = 200 and
        // weight 0 the sum becomes 51000 + 255 = 51255, and its high byte is 200, where a plain
        // blend would give 199.
        const __m256i biasLow = _mm256_add_epi16(_mm256_unpacklo_epi8(copy, zero), sum);
        const __m256i biasHigh = _mm256_add_epi16(_mm256_unpackhi_epi8(copy, zero), sum);
        const uint8_t* f = first + g * kGroupBytes;
        const uint8_t* s = second + g * kGroupBytes;
        StorePlanes(out + g * 128, PairsPlane(f, s, low, high, biasLow, biasHigh),
                    PairsPlane(f + 32, s + 32, low, high, biasLow, biasHigh),
                    PairsPlane(f + 64, s + 64, low, high, biasLow, biasHigh));
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

// Computes a - a x level / 255 + b x level / 255, with both quotients rounded down separately; the
// plain loop and the kernels must keep this form to agree. `level` is meant to be 0..255. Bytes
// are treated alike, so the row may be pixels or a plane.
void CrossfadeBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t count, uint16_t level) {
    int64_t done = count / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = count / 32 * 32;
        // Level 255 gives a - a + b = b, so a copy is exact, and CrossfadeRun32 cannot express
        // that level. memmove also allows `out` to be `b` itself.
        if (level >= 255)
            std::memmove(out, b, size_t(done));
        else
            CrossfadeRun32(out, a, b, done, level);
    } else
#endif
        CrossfadeRun8(out, a, b, done, level);
    // Handles what the blocks left over: up to 31 bytes with AVX2, up to 7 without.
    for (int64_t i = done; i < count; ++i)
        out[i] = uint8_t(a[i] - Div255(uint32_t(a[i]) * level) + Div255(uint32_t(b[i]) * level));
}

// Divides base + p x weight by 255 for each byte, taking the base from the byte's place within its
// pixel. The row must therefore start at a pixel's first byte.
void ColourBytes(uint8_t* out, const uint8_t* p, int64_t count, const uint16_t base[4], uint16_t weight) {
    int64_t done = count / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = count / 32 * 32;
        ColourRun32(out, p, done, base, weight);
    } else
#endif
        ColourRun8(out, p, done, base, weight);
    // `done` is a multiple of 8 or 32, so i & 3 still names the right byte of the pixel when the
    // loop takes over.
    for (int64_t i = done; i < count; ++i) out[i] = uint8_t(Div255(uint32_t(base[i & 3]) + p[i] * weight));
}

// The general masked mix: the mask value of a pixel picks a scale and a weight, and each byte
// becomes (o x scale + (n - o) x weight) >> 8. Scale 255 with weight w is a blend; scale 256 with
// weight 0 or 256 is an exact copy of `o` or `n`.
void MaskedMix(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
               const uint16_t scale[256], const uint16_t weight[256], bool clearFourth) {
    const int64_t bytes = pixels * 4;
    const uint16_t fourth = clearFourth ? 0 : 0xFF;
    // Each value's scale and weight four times, one per byte of a pixel.
    uint64_t scale4[256], weight4[256];
    for (int m = 0; m < 256; ++m) {
        // The multiplication puts the 16-bit value in each of the four words: 0x00FF becomes
        // 0x00FF00FF00FF00FF. No word carries into the next.
        scale4[m] = uint64_t(scale[m]) * 0x0001000100010001ull;
        weight4[m] = uint64_t(weight[m]) * 0x0001000100010001ull;
    }
    int64_t done = bytes / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    // Every value a blend (scale 255, weight up to 255) or a copy: the table
    // rows; anything else takes the general rows.
    uint8_t weightOf[256], choiceOf[256];
    bool tabled = true;
    for (int m = 0; m < 256 && tabled; ++m) {
        // TableRun32 knows three cases only, and an entry that is none of them sends the whole row
        // to the general kernel. The loop stops at the first such entry and leaves the rest of the
        // tables unset, so they may be read only when `tabled` is true.
        const bool blend = scale[m] == 255 && weight[m] <= 255;
        weightOf[m] = blend ? uint8_t(weight[m]) : 0;
        choiceOf[m] = blend ? 0 : weight[m] == 0 ? 1 : 2;
        tabled = blend || (scale[m] == 256 && (weight[m] == 0 || weight[m] == 256));
    }
    if (HasAvx2() && tabled) {
        // `done` counts bytes here, while TableRun32 counts pixels and works in steps of 32 of
        // them.
        done = pixels / 32 * 32 * 4;
        TableRun32(out, n, o, mask, pixels / 32 * 32, weightOf, choiceOf, clearFourth);
    } else if (HasAvx2()) {
        done = bytes / 16 * 16;
        MaskedRun16(out, n, o, mask, done, scale4, weight4, fourth);
    } else
#endif
        MaskedRun8(out, n, o, mask, done, scale4, weight4, fourth);
    for (int64_t i = done; i < bytes; ++i) {
        const uint8_t m = mask[i >> 2];
        // The difference is taken modulo 65536 and the total is cut to 16 bits again. With o =
        // 200, n = 100, scale 255 and weight 128, the total comes to 51000 - 12800 = 38200, and
        // the byte is 149.
        const uint16_t r = uint16_t(o[i] * scale[m] + uint16_t(n[i] - o[i]) * weight[m]);
        out[i] = uint8_t((r >> 8) & ((i & 3) == 3 ? fourth : 0xFF));
    }
}

namespace {

// Turns a mask value into the v that is compared and weighted. Negating maps 1 to 255 and 255 to 1
// but leaves 0 alone, since a mask value of 0 marks pixels that the ramp and the cut leave to `o`.
int32_t MaskValue(uint8_t m, bool negate) { return negate && m != 0 ? 256 - m : m; }

}  // namespace

// Blends by a weight of v + shift held to 0..255, so that moving `shift` from frame to frame
// carries `n` in along the mask. All four bytes of a pixel are blended.
void MaskedRamp(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
                bool negate, int32_t shift) {
    int64_t done = 0;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = pixels / 32 * 32;
        RampRun32(out, n, o, mask, done, negate, shift);
    }
#endif
    for (int64_t p = done; p < pixels; ++p) {
        // Mask value 0 is tested before the shift is added, so its weight stays 0 for any shift.
        // With v = 30 the weight is 0 at a shift of -40 and 70 at a shift of 40.
        const int32_t w = mask[p] == 0 ? 0 : std::clamp(MaskValue(mask[p], negate) + shift, 0, 255);
        for (int64_t i = p * 4; i < p * 4 + 4; ++i) out[i] = uint8_t((o[i] * (255 - w) + n[i] * w) >> 8);
    }
}

// Picks whole pixels: `n` where v is 1 or more and below `limit`, `o` elsewhere. Raising the limit
// moves the border one mask value at a time; above 255, every pixel with a mask value other than 0
// takes `n`.
void MaskedCut(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
               bool negate, int32_t limit) {
    int64_t done = 0;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = pixels / 32 * 32;
        CutRun32(out, n, o, mask, done, negate, limit);
    }
#endif
    for (int64_t p = done; p < pixels; ++p) {
        const int32_t v = MaskValue(mask[p], negate);
        std::memcpy(out + p * 4, (v > 0 && v < limit ? n : o) + p * 4, 4);
    }
}

// Each v has a position s = e - edge x v, and its weight is the part of the duration that s has
// covered. With e = 2000, edge = 10 and duration = 1000, v up to 100 has s of 1000 or more and
// takes n, 101..200 blend, and from 201 on s is negative and o stays.
EdgeMix::EdgeMix(bool negate, int64_t e, int32_t edge, int32_t duration) : negate_(negate) {
    // Everything but the pixels depends on the mask value alone: a blend weight
    // (scale 255) or a plain copy of one picture (scale 256), first by v.
    uint16_t scale[256], weight[256];
    for (int32_t v = 0; v < 256; ++v) {
        const int64_t s = e - int64_t(edge) * v;
        // A duration of 0 or less puts every value in this branch, so the division below is
        // reached only with a positive one.
        if (s < 0 || s >= duration) {
            scale[v] = 256, weight[v] = s >= 0 ? 256 : 0;
        } else {
            // With s = 500 and a duration of 1000 the weight is 127500 / 1000 = 127.
            scale[v] = 255, weight[v] = uint16_t(std::min<int64_t>(255, s * 255 / duration));
        }
    }
    for (int32_t m = 0; m < 256; ++m) {
        // The tables used for drawing are indexed by the raw mask value, with the negation already
        // worked in. Code that reads scale_ and weight_ must not negate again, while the window
        // and the 32-entry lookups go by v.
        const int32_t v = MaskValue(uint8_t(m), negate) & 0xFF;
        scale_[m] = scale[v], weight_[m] = weight[v];
    }
#ifdef PIXEL_MATH_AVX2
    // With edge >= 0, s falls as v grows: the values that take n come first,
    // then those that blend, then those that keep o.
    vectors_ = Vectorised(edge, duration);
    // Without the vector form the window and the lookup tables are not filled. Run and RunPairs
    // test the same flag before they use them.
    if (!vectors_) return;
    for (int32_t v = 0; v < 256; ++v) {
        // These two tables have the meaning the pair kernel expects: a copy is marked 0xFF, with
        // weight 255 for n and 0 for o.
        copyOf_[v] = scale[v] == 256 ? 0xFF : 0;
        weightOf_[v] = uint8_t(scale[v] == 256 ? (weight[v] == 256 ? 255 : 0) : weight[v]);
    }
    while (lo_ < 256 && scale[lo_] == 256 && weight[lo_] == 256) ++lo_;
    // hi_ starts from lo_, so an edge that blends nothing leaves an empty window instead of one
    // that runs backwards.
    hi_ = lo_;
    while (hi_ < 256 && scale[hi_] == 255) ++hi_;
    if (hi_ > lo_) {
        // The start of the fixed-point line, 255 x s at the first value that blends. In the
        // example above, lo_ is 101 and s is 990, so `a` stands for 252.45 and `b` for 2.55, both
        // times 2^24. At v = 150 that gives 252.45 - 49 x 2.55 = 127.5, so the weight is 127.
        const int64_t first = 255 * (e - int64_t(edge) * lo_);
        a_ = uint32_t(((first << 24) + duration - 1) / duration);
        // Two values blend only where edge < duration.
        if (hi_ - lo_ >= 2) b_ = uint32_t((int64_t(255) * edge << 24) / duration);
    }
#else
    (void)e, (void)edge, (void)duration;
#endif
}

// Mixes a row of four-byte pixels by raw mask values and sets the fourth byte to 0 on every path.
// It changes nothing in the object, so one EdgeMix can serve many rows.
void EdgeMix::Run(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask,
                  int64_t pixels) const {
    if (!vectors_) {
        // Long durations, and processors without AVX2, take the tables.
        MaskedMix(out, n, o, mask, pixels, scale_, weight_, true);
        return;
    }
    int64_t done = 0;
#ifdef PIXEL_MATH_AVX2
    done = pixels / 8 * 8;
    const EdgeWindow win{lo_, hi_, a_, b_};
    // The choice is made once for the row, so that the kernel's loop does not test it.
    if (negate_)
        EdgeRun32<true>(out, n, o, mask, done, win);
    else
        EdgeRun32<false>(out, n, o, mask, done, win);
#endif
    // The last pixels, up to 7, use the tables by raw mask value and give the same bytes as the
    // fixed-point form.
    for (int64_t p = done; p < pixels; ++p) {
        const uint8_t m = mask[p];
        for (int64_t i = p * 4; i < p * 4 + 3; ++i)
            out[i] = uint8_t(uint16_t(o[i] * scale_[m] + uint16_t(n[i] - o[i]) * weight_[m]) >> 8);
        out[p * 4 + 3] = 0;
    }
}

// The three conditions of the fixed-point form. A negative edge would reverse the order of the
// values, so that one window lo..hi could not describe them, and beyond a duration of 65536 the
// error of x could reach the next whole weight.
bool EdgeMix::Vectorised(int32_t edge, int32_t duration) {
#ifdef PIXEL_MATH_AVX2
    return HasAvx2() && edge >= 0 && duration <= 65536;
#else
    (void)edge, (void)duration;
    return false;
#endif
}

// Draws groups packed by PackPairs, with `values` in plane order. The values stand for v, already
// negated where that was wanted, so the mix has to be one made with `negate` false for both forms
// below to agree.
void EdgeMix::RunPairs(uint8_t* out, const uint8_t* first, const uint8_t* second, const uint8_t* values,
                       const int16_t* bases, int64_t groups) const {
#ifdef PIXEL_MATH_AVX2
    if (vectors_) {
        EdgePairs32(out, first, second, values, bases, groups, EdgeWindow{lo_, hi_, a_, b_}, weightOf_,
                    copyOf_);
        return;
    }
#endif
    // Each group back in four-byte pixels and its values in pixel order.
    uint8_t pn[kGroupPixels * 4], po[kGroupPixels * 4], pv[kGroupPixels];
    for (int64_t g = 0; g < groups; ++g) {
        for (int p = 0; p < kGroupPixels; ++p) {
            const int q = PlaneIndex(p);
            // Finds the pair of plane byte q where PackPairs put it: bit 3 of q chooses the
            // buffer, bit 4 the upper 16 bytes of the plane, and the low three bits the pair.
            const uint8_t* half = ((q >> 3) & 1 ? second : first) + g * kGroupBytes + (q & 16) + (q & 7) * 2;
            for (int plane = 0; plane < 3; ++plane) {
                // Flipping the top bit again undoes the offset of 128 that PackPairs applied.
                po[p * 4 + plane] = uint8_t(half[plane * 32] ^ 0x80);
                pn[p * 4 + plane] = uint8_t(half[plane * 32 + 1] ^ 0x80);
            }
            po[p * 4 + 3] = pn[p * 4 + 3] = 0;
            // A group with a base of 0 or more stores v - base, so the base is added back. A
            // negative base is a marker and must not be added.
            pv[p] = uint8_t(values[g * kGroupPixels + q] + std::max<int16_t>(bases[g], 0));
        }
        Run(out + g * kGroupPixels * 4, pn, po, pv, kGroupPixels);
    }
}

// Interleaves the planes of two pictures as (o - 128, n - 128) pairs, the form a signed
// multiply-add takes directly. It pays off when the same two pictures are mixed for many frames,
// since the packing is done once.
void PackPairs(uint8_t* first, uint8_t* second, const uint8_t* n, const uint8_t* o, int64_t groups) {
    for (int64_t g = 0; g < groups; ++g) {
        // A group is built here and copied out after both of its inputs have been read, so the
        // outputs may take the place of the input planes.
        uint8_t pairs[2 * kGroupBytes];
        const uint8_t* gn = n + g * kGroupBytes;
        const uint8_t* go = o + g * kGroupBytes;
        for (int plane = 0; plane < 3; ++plane) {
            for (int q = 0; q < 32; ++q) {
                // The layout copies what the byte unpacks do to the weights: bytes 0..7 and 16..23
                // go to `first`, the others to `second`. Plane byte 19 goes to `first` at 16 + 3 x
                // 2 = 22, where its weight pair also lies. PairsPlane and RunPairs depend on this
                // formula.
                uint8_t* pair = pairs + ((q >> 3) & 1) * kGroupBytes + plane * 32 + (q & 16) + (q & 7) * 2;
                pair[0] = uint8_t(go[plane * 32 + q] ^ 0x80);
                pair[1] = uint8_t(gn[plane * 32 + q] ^ 0x80);
            }
        }
        std::memcpy(first + g * kGroupBytes, pairs, kGroupBytes);
        std::memcpy(second + g * kGroupBytes, pairs + kGroupBytes, kGroupBytes);
    }
}

// Splits whole groups of 32 pixels into planes. Pixels beyond the last whole group are not covered
// and have to be mixed by the row functions.
void PackPlanes(uint8_t* planes, const uint8_t* pixels, int64_t groups) {
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        PackPlanes32(planes, pixels, groups);
        return;
    }
#endif
    for (int64_t g = 0; g < groups; ++g) {
        uint8_t* to = planes + g * kGroupBytes;
        const uint8_t* from = pixels + g * kGroupPixels * 4;
        for (int p = 0; p < kGroupPixels; ++p) {
            const int q = PlaneIndex(p);
            // The fourth byte of a pixel has no plane and is lost here; the planar mixes write 0
            // for it.
            to[q] = from[p * 4], to[32 + q] = from[p * 4 + 1], to[64 + q] = from[p * 4 + 2];
        }
    }
}

// Crossfades two pictures held as planes and writes four-byte pixels in screen order, so the
// result needs no further unpacking.
void CrossfadePlanes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t groups, uint16_t level) {
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        CrossfadePlanes32(out, a, b, groups, level);
        return;
    }
#endif
    uint8_t mixed[kGroupBytes];
    for (int64_t g = 0; g < groups; ++g) {
        // The crossfade treats all bytes alike, so the group can be mixed in plane order first and
        // rearranged afterwards.
        CrossfadeBytes(mixed, a + g * kGroupBytes, b + g * kGroupBytes, kGroupBytes, level);
        uint8_t* to = out + g * kGroupPixels * 4;
        for (int p = 0; p < kGroupPixels; ++p) {
            const int q = PlaneIndex(p);
            to[p * 4] = mixed[q], to[p * 4 + 1] = mixed[32 + q], to[p * 4 + 2] = mixed[64 + q],
                   to[p * 4 + 3] = 0;
        }
    }
}

// Sets bit r when the range low[r]..high[r] shares at least one value with lo..hi, both ends
// included. A range 10..20 meets 20..30 but not 21..30. Callers can use the bits to pass over
// blocks that the current step does not touch.
void RangesMeeting(uint64_t* bits, const uint8_t* low, const uint8_t* high, int64_t count, uint8_t lo,
                   uint8_t hi) {
    // Whole words are cleared, also beyond the last range: 70 ranges clear two words, and bits
    // 70..127 stay 0. This has to come first, since both loops below only add bits.
    for (int64_t i = 0; i < (count + 63) / 64; ++i) bits[i] = 0;
    int64_t done = 0;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = count / 32 * 32;
        RangesRun32(bits, low, high, done, lo, hi);
    }
#endif
    for (int64_t r = done; r < count; ++r) {
        // An entry with its low end above its high end is an empty range and leaves its bit at 0.
        if (low[r] <= high[r] && low[r] <= hi && high[r] >= lo) bits[r >> 6] |= uint64_t(1) << (r & 63);
    }
}

namespace {

// The plain form of the planar mixes: each group back in four-byte pixels and
// its values in pixel order, mixed by `mix(out, n, o, values, 32)`.
template <typename Mix>
void ViaPixels(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values, int64_t groups,
               const Mix& mix) {
    // One group's worth of pixels on the stack. The fourth bytes are set to 0, so a mix that
    // blends or copies them still writes 0, as the vector forms do.
    uint8_t pn[kGroupPixels * 4], po[kGroupPixels * 4], pv[kGroupPixels];
    for (int64_t g = 0; g < groups; ++g) {
        const uint8_t* gn = n + g * kGroupBytes;
        const uint8_t* go = o + g * kGroupBytes;
        for (int p = 0; p < kGroupPixels; ++p) {
            const int q = PlaneIndex(p);
            pn[p * 4] = gn[q], pn[p * 4 + 1] = gn[32 + q], pn[p * 4 + 2] = gn[64 + q], pn[p * 4 + 3] = 0;
            po[p * 4] = go[q], po[p * 4 + 1] = go[32 + q], po[p * 4 + 2] = go[64 + q], po[p * 4 + 3] = 0;
            pv[p] = values[g * kGroupPixels + q];
        }
        // The values went through the same PlaneIndex as the colours, so each one is next to its
        // pixel again and the row functions can be used unchanged.
        mix(out + g * kGroupPixels * 4, pn, po, pv, kGroupPixels);
    }
}

}  // namespace

// Puts the mask values in the order of the planes, so that value q belongs to byte q of each
// plane. The values are copied as they are; a mask that should run the other way must be negated
// by the caller, since the planar mixes do not do it.
void PackMask(uint8_t* values, const uint8_t* mask, int64_t groups) {
    for (int64_t g = 0; g < groups; ++g)
        for (int p = 0; p < kGroupPixels; ++p)
            values[g * kGroupPixels + PlaneIndex(p)] = mask[g * kGroupPixels + p];
}

// MaskedRamp over planes. Apart from the fourth byte, which is 0 here, a pixel comes out as it
// does from the row form with the same v and shift.
void RampPlanes(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values, int64_t groups,
                int32_t shift) {
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        RampPlanes32(out, n, o, values, groups, shift);
        return;
    }
#endif
    ViaPixels(out, n, o, values, groups,
              [&](uint8_t* to, const uint8_t* pn, const uint8_t* po, const uint8_t* pv, int64_t count) {
                  // Negating is off because `values` already holds v.
                  MaskedRamp(to, pn, po, pv, count, false, shift);
              });
}

// MaskedCut over planes, with the same rule for v and `limit`. The chosen pixel loses its fourth
// byte, which is written as 0.
void CutPlanes(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values, int64_t groups,
               int32_t limit) {
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        CutPlanes32(out, n, o, values, groups, limit);
        return;
    }
#endif
    ViaPixels(out, n, o, values, groups,
              [&](uint8_t* to, const uint8_t* pn, const uint8_t* po, const uint8_t* pv, int64_t count) {
                  MaskedCut(to, pn, po, pv, count, false, limit);
              });
}

// ColourBytes over planes, with one base for each of blue, green and red. The base for a fourth
// byte is missing because that byte is written as 0.
void ColourPlanes(uint8_t* out, const uint8_t* planes, int64_t groups, const uint16_t base[3],
                  uint16_t weight) {
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        ColourPlanes32(out, planes, groups, base, weight);
        return;
    }
#endif
    uint8_t mixed[kGroupBytes];
    for (int64_t g = 0; g < groups; ++g) {
        for (int c = 0; c < 3; ++c) {
            // ColourBytes takes its base by i & 3, which in a plane is four neighbouring pixels
            // and not four colours. Repeating the plane's base makes that choice have no effect.
            const uint16_t plane[4] = {base[c], base[c], base[c], base[c]};
            ColourBytes(mixed + 32 * c, planes + g * kGroupBytes + 32 * c, 32, plane, weight);
        }
        uint8_t* to = out + g * kGroupPixels * 4;
        for (int p = 0; p < kGroupPixels; ++p) {
            const int q = PlaneIndex(p);
            to[p * 4] = mixed[q], to[p * 4 + 1] = mixed[32 + q], to[p * 4 + 2] = mixed[64 + q],
                   to[p * 4 + 3] = 0;
        }
    }
}

}  // namespace pixel_math
