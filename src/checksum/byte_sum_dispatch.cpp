// byte_sum_dispatch.cpp: picks the widest unit this processor has for the passes over a region.
#include "checksum/byte_sum.h"
#include "checksum/byte_sum_portable.h"
#include "checksum/byte_sum_x86.h"

namespace cuxsum::checksum {
namespace {

enum class Unit { kPortable, kSse2, kAvx2 };

// Asked on every call: the answer is one load and test, and keeps the library free of state.
Unit fastestUnit() noexcept {
#if defined(CUXSUM_HAVE_AVX2_UNIT)
    if (__builtin_cpu_supports("avx2")) return Unit::kAvx2;
#endif
#if defined(__x86_64__) || (defined(__i386__) && defined(_WIN32))
    // Every x86-64 processor has SSE2, and so does every one that runs a current 32-bit Windows.
    return Unit::kSse2;
#elif defined(CUXSUM_HAVE_SSE2_UNIT)
    return __builtin_cpu_supports("sse2") ? Unit::kSse2 : Unit::kPortable;
#else
    return Unit::kPortable;
#endif
}

}  // namespace

uint8_t sumBytes(const uint8_t* bytes, size_t count) noexcept {
    switch (fastestUnit()) {
#if defined(CUXSUM_HAVE_AVX2_UNIT)
        case Unit::kAvx2:
            return sumBytesAvx2(bytes, count);
#endif
#if defined(CUXSUM_HAVE_SSE2_UNIT)
        case Unit::kSse2:
            return sumBytesSse2(bytes, count);
#endif
        default:
            return sumBytesPortable(bytes, count);
    }
}

uint8_t sumAndMoveDown(uint8_t* destination, const uint8_t* source, size_t count) noexcept {
#if defined(CUXSUM_HAVE_SSE2_UNIT)
    if (static_cast<size_t>(source - destination) < kVectorMoveDistance) {
        return sumAndMoveDownPortable(destination, source, count);
    }
#endif
    switch (fastestUnit()) {
#if defined(CUXSUM_HAVE_AVX2_UNIT)
        case Unit::kAvx2:
            return sumAndMoveDownAvx2(destination, source, count);
#endif
#if defined(CUXSUM_HAVE_SSE2_UNIT)
        case Unit::kSse2:
            return sumAndMoveDownSse2(destination, source, count);
#endif
        default:
            return sumAndMoveDownPortable(destination, source, count);
    }
}

}  // namespace cuxsum::checksum
