// bare_loop_avx512bw.cpp: the bare loops with 64-byte AVX-512BW vectors (built with -mavx512bw).
#include <immintrin.h>

#include "bare_loop.h"
#include "bare_loops.h"
#include "checksum/byte_sum_x86.h"

namespace cuxsum::bench {
namespace {

// Gives bareLoop its 64-byte operations, so that one trip covers 256 bytes. The loop stops only
// when its pointer equals the end, so a count that is not a multiple of 256 would run past the
// buffer.
struct Avx512bw {
    using Vector = __m512i;
    static constexpr size_t kWidth = 64;
    static Vector zero() { return _mm512_setzero_si512(); }
    static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    static Vector add(Vector x, Vector y) { return _mm512_add_epi8(x, y); }
    static uint8_t low(Vector v) { return static_cast<uint8_t>(_mm512_cvtsi512_si32(v)); }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t bareSumAvx512bw(const uint8_t* source, size_t count) noexcept {
    const uint8_t low = bareLoop<Avx512bw, false>(nullptr, source, count);
    // The 256-bit intrinsic is enough: the instruction clears everything above bit 127 in
    // registers 0 to 15, the 512-bit part included.
    _mm256_zeroupper();
    return low;
}

CUXSUM_VECTOR_ENTRY uint8_t bareMoveAvx512bw(uint8_t* destination, const uint8_t* source,
                                             size_t count) noexcept {
    const uint8_t low = bareLoop<Avx512bw, true>(destination, source, count);
    _mm256_zeroupper();
    return low;
}

}  // namespace cuxsum::bench
