// byte_sum_test.cpp: every unit of the byte passes gives the plain loop's sum and bytes.
#include "checksum/byte_sum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checksum/byte_sum_portable.h"
#include "checksum/byte_sum_x86.h"
#include "support/record_bytes.h"

namespace {

using cuxsum::test::firstDifference;

struct Unit {
    const char* name;
    bool (*available)();
    uint8_t (*sum)(const uint8_t*, size_t);
    uint8_t (*sumAndMove)(uint8_t*, const uint8_t*, size_t);
};

bool always() {
    return true;
}

const Unit kUnits[] = {
    {"dispatched", always,
     [](const uint8_t* b, size_t n) { return cuxsum::checksum::sumBytes(b, n); },
     [](uint8_t* d, const uint8_t* s, size_t n) {
         return cuxsum::checksum::sumAndMoveDown(d, s, n);
     }},
    {"portable", always,
     [](const uint8_t* b, size_t n) { return cuxsum::checksum::sumBytesPortable(b, n); },
     [](uint8_t* d, const uint8_t* s, size_t n) {
         return cuxsum::checksum::sumAndMoveDownPortable(d, s, n);
     }},
#if defined(CUXSUM_HAVE_SSE2_UNIT)
    {"sse2", [] { return static_cast<bool>(__builtin_cpu_supports("sse2")); },
     [](const uint8_t* b, size_t n) { return cuxsum::checksum::sumBytesSse2(b, n); },
     [](uint8_t* d, const uint8_t* s, size_t n) {
         return cuxsum::checksum::sumAndMoveDownSse2(d, s, n);
     }},
#endif
#if defined(CUXSUM_HAVE_AVX2_UNIT)
    {"avx2", [] { return static_cast<bool>(__builtin_cpu_supports("avx2")); },
     [](const uint8_t* b, size_t n) { return cuxsum::checksum::sumBytesAvx2(b, n); },
     [](uint8_t* d, const uint8_t* s, size_t n) {
         return cuxsum::checksum::sumAndMoveDownAvx2(d, s, n);
     }},
#endif
};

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

// Lengths around every block and unroll edge, at every alignment a vector load can meet.
const std::vector<size_t> kLengths = {0,   1,   15,  16,  17,  31,  32,   33,   63,   64,   65,
                                      127, 128, 129, 255, 256, 257, 1000, 4095, 4096, 4097, 70000};

TEST(BytePasses, SumsEqualThePlainLoop) {
    const std::vector<uint8_t> bytes = randomBytes(70000 + 64, 7);
    const std::vector<uint8_t> ones(300000, 0xFF);  // lanes wrap many times over
    for (const Unit& unit : kUnits) {
        if (!unit.available()) continue;
        for (size_t length : kLengths) {
            for (size_t offset : {0, 1, 7, 31}) {
                EXPECT_EQ(unit.sum(bytes.data() + offset, length),
                          plainSum(bytes.data() + offset, length))
                    << unit.name << ", length " << length << ", offset " << offset;
            }
        }
        EXPECT_EQ(unit.sum(ones.data(), ones.size()), plainSum(ones.data(), ones.size()))
            << unit.name;
    }
}

TEST(BytePasses, MovesReadEveryByteBeforeOverwritingIt) {
    struct Move {
        size_t distance;
        size_t length;
    };
    // 0x4000 is the bin stack's distance; longer lengths overlap their own destination.
    const Move moves[] = {{0x4000, 0},      {0x4000, 3},     {0x4000, 0x4000}, {0x4000, 0x4001},
                          {0x4000, 0x9ABC}, {0x4000, 70001}, {128, 1000},      {200, 4097}};
    for (const Unit& unit : kUnits) {
        if (!unit.available()) continue;
        for (const Move& m : moves) {
            for (size_t offset : {0, 3}) {
                std::vector<uint8_t> image = randomBytes(m.distance + m.length + 64, 11);
                std::vector<uint8_t> expected = image;
                uint8_t* source = expected.data() + offset + m.distance;
                const uint8_t expectedSum = plainSum(source, m.length);
                for (size_t i = 0; i < m.length; ++i) source[i - m.distance] = source[i];

                const uint8_t sum = unit.sumAndMove(image.data() + offset,
                                                    image.data() + offset + m.distance, m.length);
                EXPECT_EQ(sum, expectedSum) << unit.name << ", length " << m.length;
                EXPECT_EQ(firstDifference(image, expected), "")
                    << unit.name << ", distance " << m.distance << ", length " << m.length;
            }
        }
    }
}

TEST(BytePasses, DispatchedMoveHandlesShortDistances) {
    for (size_t distance : {1, 31, 127}) {
        std::vector<uint8_t> image = randomBytes(900 + distance, 5);
        std::vector<uint8_t> expected = image;
        const uint8_t expectedSum = plainSum(expected.data() + distance, 900);
        for (size_t i = 0; i < 900; ++i) expected[i] = expected[i + distance];
        EXPECT_EQ(cuxsum::checksum::sumAndMoveDown(image.data(), image.data() + distance, 900),
                  expectedSum);
        EXPECT_EQ(firstDifference(image, expected), "") << "distance " << distance;
    }
}

}  // namespace
