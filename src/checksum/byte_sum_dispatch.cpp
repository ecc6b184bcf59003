// byte_sum_dispatch.cpp: runs the passes over a region on the unit chosen for this processor.
#include <atomic>

#include "checksum/byte_sum.h"
#include "checksum/byte_sum_dispatch.h"
#include "checksum/byte_sum_portable.h"
#include "checksum/byte_sum_x86.h"
#include "checksum/instruction_set_choice.h"
#include "checksum/pass_choice.h"
#include "checksum/x86_features.h"

namespace cuxsum::checksum {
namespace {

// CPUID traps to the hypervisor on virtual machines and costs microseconds there, as much as a
// whole 16 KiB pass, so its answer is kept: the one piece of state in the library, the same
// for every caller. The widest and the preferred set share one byte, so that a reader sees both
// or neither; racing first calls each store the same value.
std::atomic<uint8_t> processorSets{kNotAsked};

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

}  // namespace

std::atomic<uint8_t> chosenSet{kNotAsked};

InstructionSet firstUse() noexcept {
    const InstructionSet preferred = preferredInstructionSet();
    chosenSet.store(static_cast<uint8_t>(preferred), std::memory_order_relaxed);
    return preferred;
}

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
    return sumBytesOnChosenUnit(bytes, count);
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
