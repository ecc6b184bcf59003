// read_loop.h: a search for a zero byte with the widest vectors memchr uses, for the benchmark
// of method 0 where the C library's memchr reads a byte at a time (Wine's msvcrt).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace cuxsum::bench {

// Four 32-byte vectors a turn, folded by their minimum before one test, as memchr does.
__attribute__((target("avx2"))) inline size_t findZeroAvx2(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i* v = reinterpret_cast<const __m256i*>(p + i);
        const __m256i low = _mm256_min_epu8(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1));
        const __m256i high = _mm256_min_epu8(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3));
        const __m256i zero = _mm256_cmpeq_epi8(_mm256_min_epu8(low, high), _mm256_setzero_si256());
        if (!_mm256_testz_si256(zero, zero)) break;
    }
    for (; i < n; ++i) {
        if (p[i] == 0) return i;
    }
    return n;
}

__attribute__((target("sse2"))) inline size_t findZeroSse2(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i* v = reinterpret_cast<const __m128i*>(p + i);
        const __m128i low = _mm_min_epu8(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
        const __m128i high = _mm_min_epu8(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), _mm_setzero_si128())) != 0)
            break;
    }
    for (; i < n; ++i) {
        if (p[i] == 0) return i;
    }
    return n;
}

inline size_t findZero(const uint8_t* p, size_t n) {
    return __builtin_cpu_supports("avx2") ? findZeroAvx2(p, n) : findZeroSse2(p, n);
}

}  // namespace cuxsum::bench
