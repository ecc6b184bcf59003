// instruction_set_choice.cpp: the widest unit a processor runs, and the one it runs fastest.
#include "checksum/instruction_set_choice.h"

namespace cuxsum::checksum {
namespace {

// Intel's Skylake server cores (Skylake-SP and -X, Cascade Lake and Cooper Lake, which share
// family 6, model 0x55) lower the core clock while 512-bit instructions run and for a millisecond
// or two after: on one, the clock was seen to fall from about 2.3 GHz to 1.75 GHz after a single
// 512-bit pass, and a verify of 10,000 images of 16 KiB ran in 0.78 of the time with AVX2
// (bench/README.md), though the 512-bit pass alone is the faster: the code around the calls
// pays for the lower clock. glibc keeps its string functions off 512-bit vectors on these parts
// (its Prefer_No_AVX512, which it sets for every Intel core without AVX-VNNI); this rule is
// narrowed to the Skylake server model, where the drop is largest even for light integer work
// such as these adds. Later Intel cores (Ice Lake on) lower the clock far less for such work,
// and AMD's (Zen 4 on) not at all, so AVX-512BW stays their choice.
constexpr uint32_t kIntelCoreFamily = 6;
constexpr uint32_t kSkylakeServerModel = 0x55;

bool lowersClockFor512BitVectors(const X86Processor& processor) {
    return processor.vendor == X86Vendor::kIntel &&
           processor.signature.family == kIntelCoreFamily &&
           processor.signature.model == kSkylakeServerModel;
}

InstructionSet widestOf(const X86Features& has) {
    if (!has.sse2) return InstructionSet::kPortable;
    if (!has.avx2) return InstructionSet::kSse2;
    if (!has.avx512bw) return InstructionSet::kAvx2;
    return InstructionSet::kAvx512bw;
}

}  // namespace

InstructionSetChoice chooseInstructionSet(const X86Processor& processor) noexcept {
    const InstructionSet widest = widestOf(processor.features);
    if (widest == InstructionSet::kAvx512bw && lowersClockFor512BitVectors(processor)) {
        return {widest, InstructionSet::kAvx2};
    }
    return {widest, widest};
}

}  // namespace cuxsum::checksum
