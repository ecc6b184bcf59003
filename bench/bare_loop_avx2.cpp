// bare_loop_avx2.cpp: the bare loops with 32-byte AVX2 vectors (built with -mavx2).
#include <immintrin.h>

#include "bare_loop.h"
#include "bare_loops.h"
#include "checksum/byte_sum_x86.h"

namespace cuxsum::bench {
namespace {

// Supplies the 32-byte operations that bareLoop is built from, once to sum and once to sum while
// moving. Each entry point runs one instance of the loop and returns one byte of the combined
// sums. A trip covers 128 bytes, so a count of 0x4000 takes 128 trips, and a count of 0 returns 0.
struct Avx2 {
    using Vector = __m256i;
    static constexpr size_t kWidth = 32;
    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(uint8_t* p, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static Vector add(Vector x, Vector y) { return _mm256_add_epi8(x, y); }
    static uint8_t low(Vector v) { return static_cast<uint8_t>(_mm256_cvtsi256_si32(v)); }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t bareSumAvx2(const uint8_t* source, size_t count) noexcept {
    const uint8_t low = bareLoop<Avx2, false>(nullptr, source, count);
    // Clears the upper register halves, which could otherwise slow SSE code that runs afterwards.
    _mm256_zeroupper();
    return low;
}

CUXSUM_VECTOR_ENTRY uint8_t bareMoveAvx2(uint8_t* destination, const uint8_t* source,
                                         size_t count) noexcept {
    const uint8_t low = bareLoop<Avx2, true>(destination, source, count);
    _mm256_zeroupper();
    return low;
}

}  // namespace cuxsum::bench
