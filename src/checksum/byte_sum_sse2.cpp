// byte_sum_sse2.cpp: the passes with 16-byte SSE2 vectors (built with -msse2 where that is no
// default).
#include <emmintrin.h>

#include "checksum/byte_sum_vector_pass.h"
#include "checksum/byte_sum_x86.h"

#if defined(CUXSUM_HAVE_X86_UNITS)

namespace cuxsum::checksum {
namespace {

// Supplies the shared vector pass with 16-byte operations, on which both entries below run: one
// passes no destination and only sums, the other also moves the bytes. Sums stay modulo 256 in
// every lane until fold adds the lanes together, which gives the same byte as one running total.
struct Sse2 {
    using Vector = __m128i;
    static constexpr size_t kWidth = 16;
    static constexpr bool kMasked = false;

    static Vector zero() { return _mm_setzero_si128(); }
    static Vector load(const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vector add(Vector x, Vector y) { return _mm_add_epi8(x, y); }
    // Lanes below n, with n clamped to 0..16.
    static Vector lanesBelow(int n) {
        const int clamped = n < 0 ? 0 : n > 16 ? 16 : n;
        const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        // The compare is signed, which is harmless here because both sides lie within 0 to 16.
        return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(clamped)), lane);
    }
    static Vector keepFirst(Vector v, int n) { return _mm_and_si128(v, lanesBelow(n)); }
    // For n = 3 the mask covers lanes 0 to 12, so lanes 13 to 15 survive.
    static Vector keepLast(Vector v, int n) { return _mm_andnot_si128(lanesBelow(16 - n), v); }
    static uint8_t fold(Vector lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
        // Each half holds the sum of eight lanes, at most 2040, so its low 32 bits are enough; the
        // shift brings the upper half down.
        return static_cast<uint8_t>(_mm_cvtsi128_si32(halves) +
                                    _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
    }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t sumBytesSse2(const uint8_t* bytes, size_t count) noexcept {
    return vectorPass<Sse2, false>(nullptr, bytes, count);
}

CUXSUM_VECTOR_ENTRY uint8_t sumAndMoveDownSse2(uint8_t* destination, const uint8_t* source,
                                               size_t count) noexcept {
    return vectorPass<Sse2, true>(destination, source, count);
}

}  // namespace cuxsum::checksum

#endif
