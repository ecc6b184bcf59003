// instruction_set_choice_test.cpp: the unit chosen for each kind of processor, and the identity
// read from CPUID's registers that the choice rests on.
#include "checksum/instruction_set_choice.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "checksum/x86_features.h"

namespace {

using cuxsum::checksum::chooseInstructionSet;
using cuxsum::checksum::InstructionSet;
using cuxsum::checksum::instructionSetName;
using cuxsum::checksum::X86Features;
using cuxsum::checksum::X86Vendor;

// The feature sets build on one another: each constant sets the flags of the one before it and one
// more. No row below therefore asks for AVX-512 without AVX2, or AVX2 without SSE2.
constexpr X86Features kNone{false, false, false};
constexpr X86Features kSse2{true, false, false};
constexpr X86Features kAvx2{true, true, false};
constexpr X86Features kAvx512bw{true, true, true};

// These carry the suffix Set because kSse2, kAvx2 and kAvx512bw already name feature sets above.
constexpr InstructionSet kPortable = InstructionSet::kPortable;
constexpr InstructionSet kSse2Set = InstructionSet::kSse2;
constexpr InstructionSet kAvx2Set = InstructionSet::kAvx2;
constexpr InstructionSet kAvx512bwSet = InstructionSet::kAvx512bw;

// One processor and the two answers expected for it. widest follows the features alone, while
// preferred may be narrower because of who the processor is.
struct ChoiceCase {
    const char* name;
    X86Vendor vendor;
    uint32_t family;
    uint32_t model;
    X86Features features;
    InstructionSet widest;
    InstructionSet preferred;
};

// Only the first row has widest and preferred apart: family 6, model 0x55 with AVX-512 gives
// AVX-512BW as widest and AVX2 as preferred. The next two rows take features away, and both
// answers fall together. Later rows change the model, the vendor or the family while AVX-512
// stays, and the difference disappears.
const ChoiceCase kChoiceCases[] = {
    {"Skylake-SP, Cascade Lake", X86Vendor::kIntel, 6, 0x55, kAvx512bw, kAvx512bwSet, kAvx2Set},
    {"Skylake-SP with AVX-512 hidden", X86Vendor::kIntel, 6, 0x55, kAvx2, kAvx2Set, kAvx2Set},
    {"Skylake-SP in a system that saves no ymm", X86Vendor::kIntel, 6, 0x55, kSse2, kSse2Set,
     kSse2Set},
    {"Ice Lake server", X86Vendor::kIntel, 6, 0x6A, kAvx512bw, kAvx512bwSet, kAvx512bwSet},
    {"Sapphire Rapids", X86Vendor::kIntel, 6, 0x8F, kAvx512bw, kAvx512bwSet, kAvx512bwSet},
    {"Cannon Lake, the model after", X86Vendor::kIntel, 6, 0x66, kAvx512bw, kAvx512bwSet,
     kAvx512bwSet},
    {"Skylake client", X86Vendor::kIntel, 6, 0x5E, kAvx2, kAvx2Set, kAvx2Set},
    {"Zen 4", X86Vendor::kAmd, 0x19, 0x11, kAvx512bw, kAvx512bwSet, kAvx512bwSet},
    // The rule names Intel's family 6: the same model number elsewhere is another processor.
    {"model 0x55 of AMD's family 6", X86Vendor::kAmd, 6, 0x55, kAvx512bw, kAvx512bwSet,
     kAvx512bwSet},
    {"model 0x55 of another vendor", X86Vendor::kOther, 6, 0x55, kAvx512bw, kAvx512bwSet,
     kAvx512bwSet},
    {"model 0x55 of Intel's family 15", X86Vendor::kIntel, 15, 0x55, kAvx512bw, kAvx512bwSet,
     kAvx512bwSet},
    {"Pentium 4", X86Vendor::kIntel, 15, 2, kSse2, kSse2Set, kSse2Set},
    {"no vector unit", X86Vendor::kOther, 5, 2, kNone, kPortable, kPortable},
};

TEST(InstructionSetChoice, FollowsTheProcessorsIdentity) {
    for (const ChoiceCase& c : kChoiceCases) {
        // Vendor, signature and features go in by position, so the order inside the braces must
        // follow the struct that chooseInstructionSet takes.
        const auto choice = chooseInstructionSet({c.vendor, {c.family, c.model}, c.features});
        // Comparing names instead of enumerators makes a failure print readable text.
        EXPECT_EQ(instructionSetName(choice.widest), instructionSetName(c.widest)) << c.name;
        EXPECT_EQ(instructionSetName(choice.preferred), instructionSetName(c.preferred)) << c.name;
    }
}

// Leaf 1's EAX as real processors report it.
struct SignatureCase {
    const char* name;
    // The low digits hold stepping, model and family, and the extended model and family sit higher
    // up. In 0x00050654 the extended model 5 goes in front of model 5, which gives 0x55 in family
    // 6.
    uint32_t leaf1Eax;
    uint32_t family;
    uint32_t model;
};

const SignatureCase kSignatureCases[] = {
    {"Skylake-SP, stepping 4", 0x00050654, 6, 0x55},
    {"Cascade Lake, stepping 7", 0x00050657, 6, 0x55},
    {"Haswell client", 0x000306C3, 6, 0x3C},
    {"Pentium III: no extended model", 0x00000683, 6, 0x8},
    {"Pentium 4: family 15, extended family 0", 0x00000F29, 15, 0x2},
    {"Zen 2: extended family and model", 0x00830F10, 0x17, 0x31},
    {"Zen 4", 0x00A10F11, 0x19, 0x11},
    // The extended model counts only in families 6 and 15.
    {"family 5 with extended model bits", 0x0001058C, 5, 0x8},
};

// The extended family is added to family 15, not put in front of it: 0x00830F10 has family 0xF and
// extended family 0x08, so 0xF + 0x08 = 0x17, while extended model 3 and model 1 give 0x31.
TEST(X86Identity, SignatureAddsTheExtendedFields) {
    for (const SignatureCase& c : kSignatureCases) {
        const auto signature = cuxsum::checksum::x86SignatureOf(c.leaf1Eax);
        EXPECT_EQ(signature.family, c.family) << c.name;
        EXPECT_EQ(signature.model, c.model) << c.name;
    }
}

TEST(X86Identity, VendorFromTheNameInLeafZero) {
    using cuxsum::checksum::x86VendorOf;
    // The arguments come in the order EBX, EDX, ECX, which is how CPUID spreads the name. Each
    // register holds four characters, lowest byte first: 0x756E6547 is 47 65 6E 75, "Genu".
    EXPECT_EQ(x86VendorOf(0x756E6547, 0x49656E69, 0x6C65746E), X86Vendor::kIntel);  // GenuineIntel
    EXPECT_EQ(x86VendorOf(0x68747541, 0x69746E65, 0x444D4163), X86Vendor::kAmd);    // AuthenticAMD
    // "HygonGenuine" and a name with two registers swapped.
    EXPECT_EQ(x86VendorOf(0x6F677948, 0x6E65476E, 0x656E6975), X86Vendor::kOther);
    // The right three pieces in the wrong order spell another name, so a match must depend on
    // position as well as on content.
    EXPECT_EQ(x86VendorOf(0x756E6547, 0x6C65746E, 0x49656E69), X86Vendor::kOther);
}

// Where the C library's record of the processor is read instead of CPUID, it must say what CPUID
// says (run without GLIBC_TUNABLES masking a unit).
TEST(X86Identity, TheCLibrarysRecordIsWhatCpuidSays) {
    const cuxsum::checksum::X86Processor read = cuxsum::checksum::readX86Processor();
    const cuxsum::checksum::X86Processor asked = cuxsum::checksum::askX86Processor();
    EXPECT_EQ(read.vendor, asked.vendor);
    EXPECT_EQ(read.signature.family, asked.signature.family);
    EXPECT_EQ(read.signature.model, asked.signature.model);
    EXPECT_EQ(read.features.sse2, asked.features.sse2);
    EXPECT_EQ(read.features.avx2, asked.features.avx2);
    EXPECT_EQ(read.features.avx512bw, asked.features.avx512bw);
}

}  // namespace
