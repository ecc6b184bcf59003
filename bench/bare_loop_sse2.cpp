// bare_loop_sse2.cpp: the bare loops with 16-byte SSE2 vectors (built with -msse2).
#include <emmintrin.h>

#include "bare_loop.h"
#include "bare_loops.h"
#include "checksum/byte_sum_x86.h"

namespace cuxsum::bench {
namespace {

// Fits bareLoop with 16-byte operations, 64 bytes a trip. Neither entry point clears upper
// register halves, since 128-bit code leaves none in use.
struct Sse2 {
    using Vector = __m128i;
    static constexpr size_t kWidth = 16;
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector load(const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vector add(Vector x, Vector y) { return _mm_add_epi8(x, y); }
    // Takes byte lane 0 only. Lanes add separately modulo 256, so this is not the sum of the
    // region.
    static uint8_t low(Vector v) { return static_cast<uint8_t>(_mm_cvtsi128_si32(v)); }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t bareSumSse2(const uint8_t* source, size_t count) noexcept {
    return bareLoop<Sse2, false>(nullptr, source, count);
}

// Regions may overlap if destination lies below source: each vector is loaded before its store,
// and stores stay behind the loads.
CUXSUM_VECTOR_ENTRY uint8_t bareMoveSse2(uint8_t* destination, const uint8_t* source,
                                         size_t count) noexcept {
    return bareLoop<Sse2, true>(destination, source, count);
}

}  // namespace cuxsum::bench
