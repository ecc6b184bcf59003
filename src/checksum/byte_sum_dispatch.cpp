// byte_sum_dispatch.cpp: runs the passes over a region on the unit chosen for this processor.
#include <atomic>

#include "checksum/byte_sum.h"
#include "checksum/byte_sum_dispatch.h"
#include "checksum/byte_sum_portable.h"
#include "checksum/byte_sum_x86.h"
#include "checksum/instruction_set_choice.h"
#include "checksum/x86_features.h"

namespace cuxsum::checksum {
namespace {

constexpr uint8_t kNotAsked = 0xFF;

// CPUID traps to the hypervisor on virtual machines and costs microseconds there, as much as a
// whole 16 KiB pass, so its answer is kept: the one piece of state in the library, the same
// for every caller. The widest and the preferred set share one byte, so that a reader sees both
// or neither; racing first calls each store the same value.
std::atomic<uint8_t> processorSets{kNotAsked};
// The set in use; a test may lower it to drive a narrower unit.
std::atomic<uint8_t> chosenSet{kNotAsked};

InstructionSetChoice askedChoice() noexcept {
    uint8_t known = processorSets.load(std::memory_order_relaxed);
    if (known == kNotAsked) {
        const InstructionSetChoice choice = chooseInstructionSet(readX86Processor());
        known = static_cast<uint8_t>(static_cast<uint8_t>(choice.widest) |
                                     static_cast<uint8_t>(choice.preferred) << 4);
        processorSets.store(known, std::memory_order_relaxed);
    }
    return {static_cast<InstructionSet>(known & 0xF), static_cast<InstructionSet>(known >> 4)};
}

// The first call's way, out of line, so that every later call reaches its unit in a load, a
// compare and a jump: at 16 KiB the pass takes about 100 ns, and each nanosecond here counts.
[[gnu::noinline, gnu::cold]] InstructionSet firstUse() noexcept {
    const InstructionSet preferred = preferredInstructionSet();
    chosenSet.store(static_cast<uint8_t>(preferred), std::memory_order_relaxed);
    return preferred;
}

inline InstructionSet inUse() noexcept {
    const uint8_t chosen = chosenSet.load(std::memory_order_relaxed);
    if (__builtin_expect(chosen == kNotAsked, 0)) return firstUse();
    return static_cast<InstructionSet>(chosen);
}

// Beyond the second-level cache, 64-byte vectors stream from memory up to a fifth slower than
// 32-byte ones (measured on a processor with both); the AVX-512BW unit is for what caches hold.
constexpr size_t kStreamingBytes = size_t{1} << 20;

inline InstructionSet inUseFor(size_t count) noexcept {
    const InstructionSet set = inUse();
    if (set == InstructionSet::kAvx512bw && count > kStreamingBytes) return InstructionSet::kAvx2;
    return set;
}

}  // namespace

const char* instructionSetName(InstructionSet set) noexcept {
    switch (set) {
        case InstructionSet::kPortable:
            return "portable";
        case InstructionSet::kSse2:
            return "sse2";
        case InstructionSet::kAvx2:
            return "avx2";
        case InstructionSet::kAvx512bw:
            return "avx512bw";
    }
    return "?";
}

InstructionSet widestInstructionSet() noexcept {
    return askedChoice().widest;
}

InstructionSet preferredInstructionSet() noexcept {
    return askedChoice().preferred;
}

bool processorRuns(InstructionSet set) noexcept {
    return static_cast<uint8_t>(set) <= static_cast<uint8_t>(widestInstructionSet());
}

InstructionSet passInstructionSet() noexcept {
    return inUse();
}

InstructionSet passInstructionSetFor(size_t count) noexcept {
    return inUseFor(count);
}

bool usePassInstructionSet(InstructionSet set) noexcept {
    if (!processorRuns(set)) return false;
    chosenSet.store(static_cast<uint8_t>(set), std::memory_order_relaxed);
    return true;
}

uint8_t sumBytes(const uint8_t* bytes, size_t count) noexcept {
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

uint8_t sumAndMoveDown(uint8_t* destination, const uint8_t* source, size_t count) noexcept {
#if defined(CUXSUM_HAVE_X86_UNITS)
    if (static_cast<size_t>(source - destination) < kVectorMoveDistance) {
        return sumAndMoveDownPortable(destination, source, count);
    }
#endif
    switch (inUseFor(count)) {
#if defined(CUXSUM_HAVE_X86_UNITS)
        case InstructionSet::kAvx512bw:
            return sumAndMoveDownAvx512bw(destination, source, count);
        case InstructionSet::kAvx2:
            return sumAndMoveDownAvx2(destination, source, count);
        case InstructionSet::kSse2:
            return sumAndMoveDownSse2(destination, source, count);
#endif
        default:
            return sumAndMoveDownPortable(destination, source, count);
    }
}

}  // namespace cuxsum::checksum
