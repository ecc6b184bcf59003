// x86_features.cpp: the processor's identity and its and the operating system's support for the
// vector units.
#include "checksum/x86_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// glibc's header is written in C and names C's _Bool, which GCC's C++ takes and clang's does not.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define CUXSUM_C_LIBRARY_KNOWS_THE_PROCESSOR 1
#endif
#endif

namespace cuxsum::checksum {

X86Vendor x86VendorOf(uint32_t ebx, uint32_t edx, uint32_t ecx) noexcept {
    // "GenuineIntel" and "AuthenticAMD", four bytes a register, lowest byte first.
    if (ebx == 0x756E6547 && edx == 0x49656E69 && ecx == 0x6C65746E) return X86Vendor::kIntel;
    if (ebx == 0x68747541 && edx == 0x69746E65 && ecx == 0x444D4163) return X86Vendor::kAmd;
    return X86Vendor::kOther;
}

X86Signature x86SignatureOf(uint32_t leaf1Eax) noexcept {
    const uint32_t family = (leaf1Eax >> 8) & 0xF;
    const uint32_t model = (leaf1Eax >> 4) & 0xF;
    const uint32_t extendedFamily = (leaf1Eax >> 20) & 0xFF;
    const uint32_t extendedModel = (leaf1Eax >> 16) & 0xF;
    // Both vendors count the extended model from family 15 on; Intel also in family 6.
    X86Signature signature{family, model};
    if (family == 0xF) signature.family += extendedFamily;
    if (family == 0x6 || family == 0xF) signature.model += extendedModel << 4;
    return signature;
}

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

bool hasCpuid() noexcept {
#if defined(__i386__)
    // Processors before the later 486s have no CPUID: those where the flags register's ID bit
    // (bit 21) cannot be flipped. Tested here rather than by __get_cpuid_max, which would ask
    // leaf 0 a second time.
    uint32_t flipped = 0, original = 0;
    __asm__(
        "pushfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %0\n\t"
        "pushl %0\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "popfl"
        : "=&r"(flipped), "=&r"(original)
        :
        : "cc");
    return ((flipped ^ original) & 0x200000) != 0;
#else
    return true;
#endif
}

}  // namespace

// CPUID traps to the hypervisor on virtual machines and costs microseconds there, so each leaf
// is asked once: leaf 0 gives the highest leaf and the vendor together.
X86Processor askX86Processor() noexcept {
    X86Processor processor{X86Vendor::kOther, {0, 0}, {false, false, false}};
    if (!hasCpuid()) return processor;
    unsigned maxLeaf = 0, eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, maxLeaf, ebx, ecx, edx);
    processor.vendor = x86VendorOf(ebx, edx, ecx);
    if (maxLeaf < 1) return processor;

    __cpuid(1, eax, ebx, ecx, edx);
    processor.signature = x86SignatureOf(eax);
    X86Features& features = processor.features;
    features.sse2 = (edx & kSse2Edx) != 0;
    const bool avx = (ecx & kAvxEcx) != 0;
    if ((ecx & kOsxsaveEcx) == 0 || maxLeaf < 7) return processor;
    const uint32_t states = savedRegisterStates();

    unsigned leaf7Ebx = 0;
    __cpuid_count(7, 0, eax, leaf7Ebx, ecx, edx);
    features.avx2 = avx && (leaf7Ebx & kAvx2Ebx) != 0 && (states & kYmmState) == kYmmState;
    features.avx512bw = features.avx2 && (leaf7Ebx & kAvx512fEbx) != 0 &&
                        (leaf7Ebx & kAvx512bwEbx) != 0 && (states & kZmmState) == kZmmState;
    return processor;
}

#if defined(CUXSUM_C_LIBRARY_KNOWS_THE_PROCESSOR)
// glibc asked CPUID when the process started and keeps the answers, its "active" bits with the
// operating system's support for the wide registers already checked: reading them costs nothing,
// where each CPUID traps to the hypervisor on a virtual machine (some 4 us each, measured). Only
// the vendor's name, which glibc does not give, is asked again.
X86Processor readX86Processor() noexcept {
    X86Processor processor{X86Vendor::kOther, {0, 0}, {false, false, false}};
    if (!hasCpuid()) return processor;
    unsigned maxLeaf = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, maxLeaf, ebx, ecx, edx);
    processor.vendor = x86VendorOf(ebx, edx, ecx);
    const cpuid_feature* leaf1 = __x86_get_cpuid_feature_leaf(CPUID_INDEX_1);
    processor.signature = x86SignatureOf(leaf1->cpuid_array[cpuid_register_index_eax]);
    X86Features& features = processor.features;
    features.sse2 = CPU_FEATURE_ACTIVE(SSE2);
    features.avx2 = CPU_FEATURE_ACTIVE(AVX) && CPU_FEATURE_ACTIVE(AVX2);
    features.avx512bw =
        features.avx2 && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
    return processor;
}
#else
X86Processor readX86Processor() noexcept {
    return askX86Processor();
}
#endif

#else

X86Processor askX86Processor() noexcept {
    return {X86Vendor::kOther, {0, 0}, {false, false, false}};
}

X86Processor readX86Processor() noexcept {
    return askX86Processor();
}

#endif

}  // namespace cuxsum::checksum
