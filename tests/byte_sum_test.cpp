// byte_sum_test.cpp: every unit of the byte passes gives the plain loop's sum and bytes, and
// touches no byte outside the region and its destination.
#include "checksum/byte_sum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checksum/byte_sum_dispatch.h"
#include "checksum/byte_sum_x86.h"
#include "support/guarded_page.h"
#include "support/instruction_set_fixture.h"
#include "support/record_bytes.h"

namespace {

using cuxsum::checksum::InstructionSet;
using cuxsum::checksum::sumAndMoveDown;
using cuxsum::checksum::sumBytes;
using cuxsum::test::firstDifference;

uint8_t plainSum(const uint8_t* bytes, size_t count) {
    uint8_t total = 0;
    for (size_t i = 0; i < count; ++i) total = static_cast<uint8_t>(total + bytes[i]);
    return total;
}

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Each test runs the dispatched passes with the unit of its parameter chosen.
class BytePasses : public cuxsum::test::OnInstructionSet {};

// Every length up to past four of the widest vectors, where heads, loops and tails meet, and
// lengths around the larger blocks.
std::vector<size_t> lengths() {
    std::vector<size_t> all;
    for (size_t n = 0; n <= 300; ++n) all.push_back(n);
    for (size_t n : {511, 512, 513, 1000, 4095, 4096, 4097, 70000}) all.push_back(n);
    return all;
}

TEST_P(BytePasses, SumsEqualThePlainLoop) {
    const std::vector<uint8_t> bytes = randomBytes(70000 + 64, 7);
    for (size_t length : lengths()) {
        // Every alignment a 64-byte vector can meet.
        const size_t step = length > 300 ? 7 : 1;
        for (size_t offset = 0; offset < 64; offset += step) {
            ASSERT_EQ(sumBytes(bytes.data() + offset, length),
                      plainSum(bytes.data() + offset, length))
                << "length " << length << ", offset " << offset;
        }
    }
    const std::vector<uint8_t> ones(300000, 0xFF);  // lanes wrap many times over
    EXPECT_EQ(sumBytes(ones.data(), ones.size()), plainSum(ones.data(), ones.size()));
}

TEST_P(BytePasses, MovesReadEveryByteBeforeOverwritingIt) {
    struct Move {
        size_t distance;
        size_t length;
    };
    // 0x4000 is the bin stack's distance; longer lengths overlap their own destination.
    // kVectorMoveDistance is the closest the vector units are given.
    std::vector<Move> moves = {{0x4000, 0x4000}, {0x4000, 0x4001}, {0x4000, 0x9ABC},
                               {0x4000, 70001},  {128, 1000},      {200, 4097}};
    for (size_t length = 0; length <= 300; length += 1) moves.push_back({0x4000, length});
    for (size_t length = 0; length <= 300; length += 3) {
        moves.push_back({cuxsum::checksum::kVectorMoveDistance, length});
    }
    for (const Move& m : moves) {
        for (size_t offset : {0, 3, 17, 40, 63}) {
            std::vector<uint8_t> image = randomBytes(m.distance + m.length + 128, 11);
            std::vector<uint8_t> expected = image;
            uint8_t* source = expected.data() + offset + m.distance;
            const uint8_t expectedSum = plainSum(source, m.length);
            for (size_t i = 0; i < m.length; ++i) source[i - m.distance] = source[i];

            const uint8_t sum =
                sumAndMoveDown(image.data() + offset, image.data() + offset + m.distance, m.length);
            ASSERT_EQ(sum, expectedSum)
                << "distance " << m.distance << ", length " << m.length << ", offset " << offset;
            ASSERT_EQ(firstDifference(image, expected), "")
                << "distance " << m.distance << ", length " << m.length << ", offset " << offset;
        }
    }
}

TEST_P(BytePasses, MoveHandlesShortDistances) {
    for (size_t distance : {1, 31, 63, 64, 127}) {
        std::vector<uint8_t> image = randomBytes(900 + distance, 5);
        std::vector<uint8_t> expected = image;
        const uint8_t expectedSum = plainSum(expected.data() + distance, 900);
        for (size_t i = 0; i < 900; ++i) expected[i] = expected[i + distance];
        EXPECT_EQ(sumAndMoveDown(image.data(), image.data() + distance, 900), expectedSum);
        EXPECT_EQ(firstDifference(image, expected), "") << "distance " << distance;
    }
}

// Regions flush against pages that may be neither read nor written: a single byte read or
// written past either end faults.
TEST_P(BytePasses, StayInsideTheRegion) {
    cuxsum::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    uint8_t* const low = page.bytes();
    uint8_t* const high = page.bytes() + page.size();
    std::mt19937 random(3);
    for (size_t i = 0; i < page.size(); ++i) low[i] = static_cast<uint8_t>(random());
    const size_t distance = cuxsum::checksum::kVectorMoveDistance;
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 260; ++n) counts.push_back(n);
    counts.push_back(page.size() - distance);

    for (size_t n : counts) {
        EXPECT_EQ(sumBytes(low, n), plainSum(low, n)) << "at the page's start, length " << n;
        EXPECT_EQ(sumBytes(high - n, n), plainSum(high - n, n))
            << "at the page's end, length " << n;
        // Destination at the page's start, and source ending at the page's end.
        const uint8_t lowSum = plainSum(low + distance, n);
        EXPECT_EQ(sumAndMoveDown(low, low + distance, n), lowSum) << "length " << n;
        const uint8_t highSum = plainSum(high - n, n);
        EXPECT_EQ(sumAndMoveDown(high - n - distance, high - n, n), highSum) << "length " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, BytePasses,
                         testing::ValuesIn(cuxsum::checksum::kInstructionSets),
                         [](const testing::TestParamInfo<InstructionSet>& info) {
                             return cuxsum::checksum::instructionSetName(info.param);
                         });

TEST(InstructionSetChoice, AgreesWithTheCompilersOwnCheck) {
    using cuxsum::checksum::processorRuns;
    EXPECT_TRUE(processorRuns(InstructionSet::kPortable));
#if defined(CUXSUM_HAVE_X86_UNITS)
    // GCC's run-time check also asks XGETBV whether the system saves the wide registers.
    EXPECT_EQ(processorRuns(InstructionSet::kSse2), __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(processorRuns(InstructionSet::kAvx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(processorRuns(InstructionSet::kAvx512bw), __builtin_cpu_supports("avx512bw") != 0);
#else
    EXPECT_FALSE(processorRuns(InstructionSet::kSse2));
#endif
}

// GCC's own names for the Skylake server cores, each a model 0x55 with its added features.
TEST(InstructionSetChoice, KeepsSkylakeServerCoresOffTheWidestVectors) {
    using namespace cuxsum::checksum;
#if defined(CUXSUM_HAVE_X86_UNITS)
    const bool skylakeServer = __builtin_cpu_is("skylake-avx512") ||
                               __builtin_cpu_is("cascadelake") || __builtin_cpu_is("cooperlake");
#else
    const bool skylakeServer = false;
#endif
    const InstructionSet widest = widestInstructionSet();
    const bool avoided = skylakeServer && widest == InstructionSet::kAvx512bw;
    EXPECT_EQ(preferredInstructionSet(), avoided ? InstructionSet::kAvx2 : widest)
        << "widest " << instructionSetName(widest);
}

TEST(InstructionSetChoice, RefusesWhatTheProcessorLacks) {
    using namespace cuxsum::checksum;
    const InstructionSet widest = widestInstructionSet();
    EXPECT_EQ(passInstructionSet(), preferredInstructionSet());
    for (InstructionSet set : kInstructionSets) {
        ASSERT_TRUE(usePassInstructionSet(InstructionSet::kPortable));
        EXPECT_EQ(usePassInstructionSet(set), processorRuns(set)) << instructionSetName(set);
        // A refused set leaves the one before in use.
        EXPECT_EQ(passInstructionSet(), processorRuns(set) ? set : InstructionSet::kPortable)
            << instructionSetName(set);
        EXPECT_EQ(processorRuns(set), set <= widest) << instructionSetName(set);
    }
    usePassInstructionSet(preferredInstructionSet());
}

}  // namespace
