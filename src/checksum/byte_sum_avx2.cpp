// byte_sum_avx2.cpp: the passes with 32-byte AVX2 vectors (built with -mavx2; called only where
// the processor has AVX2).
#include <immintrin.h>

#include "checksum/byte_sum_vector_pass.h"
#include "checksum/byte_sum_x86.h"

#if defined(CUXSUM_HAVE_X86_UNITS)

namespace cuxsum::checksum {
namespace {

// Supplies the shared vector pass with 32-byte operations and wraps it in two entries, one that
// only sums and one that also moves the bytes down. Lanes add modulo 256 and fold joins them into
// one byte, so a lane that overflows loses nothing the result needs. Both entries clear the upper
// register halves before they return.
struct Avx2 {
    using Vector = __m256i;
    static constexpr size_t kWidth = 32;
    static constexpr bool kMasked = false;

    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(uint8_t* p, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static Vector add(Vector x, Vector y) { return _mm256_add_epi8(x, y); }
    // Lanes below n, with n clamped to 0..32.
    static Vector lanesBelow(int n) {
        // Without the clamp the cast to char could wrap: 200 would become -56 and select no lane.
        const int clamped = n < 0 ? 0 : n > 32 ? 32 : n;
        const __m256i lane =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(clamped)), lane);
    }
    static Vector keepFirst(Vector v, int n) { return _mm256_and_si256(v, lanesBelow(n)); }
    // For n = 5 the mask covers lanes 0 to 26, and andnot keeps lanes 27 to 31.
    static Vector keepLast(Vector v, int n) { return _mm256_andnot_si256(lanesBelow(32 - n), v); }
    static uint8_t fold(Vector lanes) {
        // Differences from zero are the bytes themselves, so each 64-bit element holds the sum of
        // eight lanes, at most 2040.
        const __m256i quarters = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        const __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
        return static_cast<uint8_t>(_mm_cvtsi128_si32(halves) +
                                    _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
    }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t sumBytesAvx2(const uint8_t* bytes, size_t count) noexcept {
    const uint8_t total = vectorPass<Avx2, false>(nullptr, bytes, count);
    // SSE code run later can be slowed while the upper halves hold data.
    _mm256_zeroupper();
    return total;
}

CUXSUM_VECTOR_ENTRY uint8_t sumAndMoveDownAvx2(uint8_t* destination, const uint8_t* source,
                                               size_t count) noexcept {
    const uint8_t total = vectorPass<Avx2, true>(destination, source, count);
    _mm256_zeroupper();
    return total;
}

}  // namespace cuxsum::checksum

#endif
