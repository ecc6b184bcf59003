// pass_choice.h: which unit a pass runs on, inline, so that the entry point reaches its unit in
// a load, a compare and a call: at 16 KiB the pass takes about 100 ns, and each nanosecond here
// counts, most in 32-bit code, where a call of the dispatcher between costs another frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "checksum/byte_sum_dispatch.h"
#include "checksum/byte_sum_portable.h"
#include "checksum/byte_sum_x86.h"

namespace cuxsum::checksum {

inline constexpr uint8_t kNotAsked = 0xFF;

// The set in use (byte_sum_dispatch.cpp), kNotAsked before the first pass; a test may lower it
// to drive a narrower unit.
extern std::atomic<uint8_t> chosenSet;

// The first pass's way, out of line: asks which set to prefer and keeps it in chosenSet.
[[gnu::noinline, gnu::cold]] InstructionSet firstUse() noexcept;

inline InstructionSet inUse() noexcept {
    const uint8_t chosen = chosenSet.load(std::memory_order_relaxed);
    if (__builtin_expect(chosen == kNotAsked, 0)) return firstUse();
    return static_cast<InstructionSet>(chosen);
}

// Beyond the second-level cache, 64-byte vectors stream from memory up to a fifth slower than
// 32-byte ones (measured on a processor with both); the AVX-512BW unit is for what caches hold.
inline constexpr size_t kStreamingBytes = size_t{1} << 20;

inline InstructionSet inUseFor(size_t count) noexcept {
    const InstructionSet set = inUse();
    if (set == InstructionSet::kAvx512bw && count > kStreamingBytes) return InstructionSet::kAvx2;
    return set;
}

// sumBytes, for the entry point to run in place.
inline uint8_t sumBytesOnChosenUnit(const uint8_t* bytes, size_t count) noexcept {
    switch (inUseFor(count)) {
#if defined(CUXSUM_HAVE_X86_UNITS)
        case InstructionSet::kAvx512bw:
            return sumBytesAvx512bw(bytes, count);
        case InstructionSet::kAvx2:
            return sumBytesAvx2(bytes, count);
        case InstructionSet::kSse2:
            return sumBytesSse2(bytes, count);
#endif
        default:
            return sumBytesPortable(bytes, count);
    }
}

}  // namespace cuxsum::checksum
