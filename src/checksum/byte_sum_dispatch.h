// byte_sum_dispatch.h: the instruction sets the passes can run on, and which one they use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {

// Narrowest first: a processor that runs one set runs every set before it.
enum class InstructionSet : uint8_t { kPortable, kSse2, kAvx2, kAvx512bw };

inline constexpr InstructionSet kInstructionSets[] = {InstructionSet::kPortable,
                                                      InstructionSet::kSse2, InstructionSet::kAvx2,
                                                      InstructionSet::kAvx512bw};

const char* instructionSetName(InstructionSet set) noexcept;

// Whether this build has a unit for `set` and this processor and operating system can run it.
bool processorRuns(InstructionSet set) noexcept;

// The widest set that processorRuns.
InstructionSet widestInstructionSet() noexcept;

// What the passes use unless a test chose otherwise: the widest set, save AVX2 in place of
// AVX-512BW on processors that lower their clock for 512-bit vectors (instruction_set_choice.cpp).
InstructionSet preferredInstructionSet() noexcept;

// The set that sumBytes and sumAndMoveDown use now.
InstructionSet passInstructionSet() noexcept;

// The set they use now for a region of `count` bytes: beyond what caches hold, AVX2 in place
// of AVX-512BW.
InstructionSet passInstructionSetFor(size_t count) noexcept;

// For tests and the benchmark, which drive every unit through the same calls: the passes use
// `set` from now on. Returns false, and changes nothing, where processorRuns(set) is false.
bool usePassInstructionSet(InstructionSet set) noexcept;

}  // namespace cuxsum::checksum
