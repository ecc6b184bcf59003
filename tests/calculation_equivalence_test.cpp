// calculation_equivalence_test.cpp: the built plug-in, on the unit it picks itself, and the
// plain byte loop agree on random requests.
#include <gtest/gtest.h>

#include "support/random_requests.h"

namespace {

TEST(CalculationEquivalence, RandomRequestsMatchTheByteLoop) {
    cuxsum::test::expectRandomRequestsMatchTheByteLoop(20261218, 3000);
}

}  // namespace
