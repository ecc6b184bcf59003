// instruction_set_fixture.h: a test run once per instruction set of the byte passes, with that
// set chosen for its duration, and skipped on processors that lack it.
#pragma once

#include <gtest/gtest.h>

#include "checksum/byte_sum_dispatch.h"

namespace cuxsum::test {

class OnInstructionSet : public testing::TestWithParam<cuxsum::checksum::InstructionSet> {
  protected:
    void SetUp() override {
        if (!cuxsum::checksum::usePassInstructionSet(GetParam())) {
            GTEST_SKIP() << "this processor does not run "
                         << cuxsum::checksum::instructionSetName(GetParam());
        }
    }
    void TearDown() override {
        cuxsum::checksum::usePassInstructionSet(cuxsum::checksum::preferredInstructionSet());
    }
};

}  // namespace cuxsum::test
