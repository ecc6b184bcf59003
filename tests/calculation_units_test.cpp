// calculation_units_test.cpp: the calculation on every unit this processor runs agrees with the
// plain byte loop on random requests.
#include <gtest/gtest.h>

#include "checksum/byte_sum_dispatch.h"
#include "support/instruction_set_fixture.h"
#include "support/random_requests.h"

namespace {

using cuxsum::checksum::InstructionSet;

class CalculationOnUnit : public cuxsum::test::OnInstructionSet {};

TEST_P(CalculationOnUnit, RandomRequestsMatchTheByteLoop) {
    // A seed of its own, so that these requests add to those of the entry-point suite.
    cuxsum::test::expectRandomRequestsMatchTheByteLoop(77031, 1500);
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, CalculationOnUnit,
                         testing::ValuesIn(cuxsum::checksum::kInstructionSets),
                         [](const testing::TestParamInfo<InstructionSet>& info) {
                             return cuxsum::checksum::instructionSetName(info.param);
                         });

}  // namespace
