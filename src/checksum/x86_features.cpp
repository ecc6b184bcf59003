// x86_features.cpp: the processor's and operating system's support for the vector units.
#include "checksum/x86_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstdint>
#endif

namespace cuxsum::checksum {

#if defined(__x86_64__) || defined(__i386__)
namespace {

constexpr uint32_t bit(unsigned n) {
    return uint32_t{1} << n;
}

// CPUID leaf 1.
constexpr uint32_t kSse2Edx = bit(26);
constexpr uint32_t kOsxsaveEcx = bit(27);
constexpr uint32_t kAvxEcx = bit(28);
// CPUID leaf 7, subleaf 0.
constexpr uint32_t kAvx2Ebx = bit(5);
constexpr uint32_t kAvx512fEbx = bit(16);
constexpr uint32_t kAvx512bwEbx = bit(30);
// XCR0: the register states the operating system saves. AVX needs SSE and the upper YMM halves;
// AVX-512 also the mask registers, the upper ZMM halves and ZMM16..31.
constexpr uint32_t kYmmState = bit(1) | bit(2);
constexpr uint32_t kZmmState = kYmmState | bit(5) | bit(6) | bit(7);

// XGETBV without -mxsave on this file; valid only once CPUID has reported OSXSAVE.
uint32_t savedRegisterStates() noexcept {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

}  // namespace

X86Features readX86Features() noexcept {
    X86Features features{false, false, false};
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // False on processors without CPUID or leaf 1 (some 486s): no vector unit then.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.sse2 = (edx & kSse2Edx) != 0;
    const bool avx = (ecx & kAvxEcx) != 0;
    if ((ecx & kOsxsaveEcx) == 0) return features;
    const uint32_t states = savedRegisterStates();

    unsigned leaf7Ebx = 0;
    if (__get_cpuid_count(7, 0, &eax, &leaf7Ebx, &ecx, &edx) == 0) return features;
    features.avx2 = avx && (leaf7Ebx & kAvx2Ebx) != 0 && (states & kYmmState) == kYmmState;
    features.avx512bw = features.avx2 && (leaf7Ebx & kAvx512fEbx) != 0 &&
                        (leaf7Ebx & kAvx512bwEbx) != 0 && (states & kZmmState) == kZmmState;
    return features;
}

#else

X86Features readX86Features() noexcept {
    return {false, false, false};
}

#endif

}  // namespace cuxsum::checksum
