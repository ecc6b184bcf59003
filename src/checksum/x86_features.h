// x86_features.h: which processor this is, and which vector instruction sets it and its operating
// system support.
#pragma once

#include <cstdint>

namespace cuxsum::checksum {

struct X86Features {
    bool sse2;
    bool avx2;
    bool avx512bw;
};

enum class X86Vendor : uint8_t { kOther, kIntel, kAmd };

// Family and model as the vendors number them: with the extended fields of CPUID leaf 1 added.
struct X86Signature {
    uint32_t family;
    uint32_t model;
};

struct X86Processor {
    X86Vendor vendor;
    X86Signature signature;
    X86Features features;
};

// The vendor from the name in CPUID leaf 0, in its register order (EBX, EDX, ECX).
X86Vendor x86VendorOf(uint32_t ebx, uint32_t edx, uint32_t ecx) noexcept;

// Family and model from CPUID leaf 1's EAX.
X86Signature x86SignatureOf(uint32_t leaf1Eax) noexcept;

// Asks the processor (CPUID) and, for the sets with wide registers, whether the operating
// system saves those registers on a task switch (OSXSAVE and XGETBV). All zero off x86.
X86Processor askX86Processor() noexcept;

// The same facts, from what the C library learnt at start-up where it keeps them (glibc), else
// asked as above.
X86Processor readX86Processor() noexcept;

}  // namespace cuxsum::checksum
