// instruction_set_choice.h: which unit the passes run on, decided from what the processor is.
#pragma once

#include "checksum/byte_sum_dispatch.h"
#include "checksum/x86_features.h"

namespace cuxsum::checksum {

struct InstructionSetChoice {
    InstructionSet widest;     // the widest set the processor and its system run
    InstructionSet preferred;  // the set the passes use unless a test or benchmark chose one
};

// A pure function of the processor's identity and features, so that every kind of processor can
// be tested on any machine.
InstructionSetChoice chooseInstructionSet(const X86Processor& processor) noexcept;

}  // namespace cuxsum::checksum
