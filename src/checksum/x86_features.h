// x86_features.h: which vector instruction sets this processor and its operating system support.
#pragma once

namespace cuxsum::checksum {

struct X86Features {
    bool sse2;
    bool avx2;
    bool avx512bw;
};

// Asks the processor (CPUID) and, for the sets with wide registers, whether the operating
// system saves those registers on a task switch (OSXSAVE and XGETBV). All false off x86.
X86Features readX86Features() noexcept;

}  // namespace cuxsum::checksum
