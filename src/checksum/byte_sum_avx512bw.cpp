// byte_sum_avx512bw.cpp: the passes with 64-byte AVX-512BW vectors and masked head and tail
// (built with -mavx512bw; called only where the processor and its system support it).
#include <immintrin.h>

#include "checksum/byte_sum_vector_pass.h"
#include "checksum/byte_sum_x86.h"

#if defined(CUXSUM_HAVE_X86_UNITS)

namespace cuxsum::checksum {
namespace {

struct Avx512bw {
    using Vector = __m512i;
    static constexpr size_t kWidth = 64;
    // Masked-off lanes are neither read nor written and raise no fault, so the head and tail
    // stay inside the region at any length.
    static constexpr bool kMasked = true;

    static Vector zero() { return _mm512_setzero_si512(); }
    static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    static Vector add(Vector x, Vector y) { return _mm512_add_epi8(x, y); }
    // The first n lanes, n at most 64. From a compare of lane numbers rather than from the
    // integer (1 << n) - 1: 32-bit code builds that integer in two halves and reloads it whole
    // through memory, a store-forwarding stall of some fifteen cycles.
    static __mmask64 first(size_t n) {
        const __m512i lane = _mm512_set_epi8(
            63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
            41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
            19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        return _mm512_cmplt_epu8_mask(lane, _mm512_set1_epi8(static_cast<char>(n)));
    }
    static Vector loadFirst(const uint8_t* p, size_t n) {
        return _mm512_maskz_loadu_epi8(first(n), p);
    }
    static void storeFirst(uint8_t* p, Vector v, size_t n) {
        _mm512_mask_storeu_epi8(p, first(n), v);
    }
    static uint8_t fold(Vector lanes) {
        // Eight 64-bit sums, added by element: GCC 12's 512-bit extract intrinsics trip its own
        // uninitialised-value warning.
        const __m512i eighths = _mm512_sad_epu8(lanes, _mm512_setzero_si512());
        long long total = 0;
        for (int k = 0; k < 8; ++k) total += eighths[k];
        return static_cast<uint8_t>(total);
    }
};

}  // namespace

CUXSUM_VECTOR_ENTRY uint8_t sumBytesAvx512bw(const uint8_t* bytes, size_t count) noexcept {
    const uint8_t total = vectorPass<Avx512bw, false>(nullptr, bytes, count);
    _mm256_zeroupper();
    return total;
}

CUXSUM_VECTOR_ENTRY uint8_t sumAndMoveDownAvx512bw(uint8_t* destination, const uint8_t* source,
                                                   size_t count) noexcept {
    const uint8_t total = vectorPass<Avx512bw, true>(destination, source, count);
    _mm256_zeroupper();
    return total;
}

}  // namespace cuxsum::checksum

#endif
