// random_requests.h: random calculation requests with their edges frequent, run against the
// plain byte loop.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "support/last_error_text.h"
#include "support/record_bytes.h"
#include "support/reference_calculation.h"
#include "support/result_text.h"

namespace cuxsum::test {

// A random request drawn so that edges are common: regions around 0x4000 and the image's end,
// store places at and beside the region's ends, every width, and now and then a bad field.
struct RequestDraw {
    std::mt19937 random;

    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random() % n); }
    uint32_t near(uint32_t at, uint32_t spread) { return at - spread + below(2 * spread + 1); }

    ChecksumCalculation draw(std::vector<uint8_t>* image) {
        const uint32_t sizes[] = {1, 3, 0x4000, 0x4001, 0x4003, 0x8000, 0x9ABD, 0x20000};
        const uint32_t size = sizes[below(8)];
        image->resize(size);
        for (uint8_t& b : *image) b = static_cast<uint8_t>(random());

        ChecksumCalculation r{};
        r.structSize = CUXSUM_CALCULATION_SIZE;
        r.checksumIndex = below(20) == 0 ? 2 + below(3) : below(2);
        r.data = image->data();
        r.dataSize = size;
        switch (below(4)) {
            case 0:
                r.regionStart = near(0x4000, 3);
                break;
            case 1:
                r.regionStart = below(size);
                break;
            case 2:
                r.regionStart = near(size / 2, 40);
                break;
            default:
                r.regionStart = below(0x4000);
                break;
        }
        switch (below(4)) {
            case 0:
                r.regionEnd = near(size - 1, 2);
                break;
            case 1:
                r.regionEnd = r.regionStart + below(0x10000);
                break;
            case 2:
                r.regionEnd = r.regionStart - 1;
                break;  // empty
            default:
                r.regionEnd = below(size);
                break;
        }
        switch (below(4)) {
            case 0:
                r.storeAddress = near(r.regionStart, 4);
                break;
            case 1:
                r.storeAddress = near(r.regionEnd, 4);
                break;
            case 2:
                r.storeAddress = near(size, 4);
                break;
            default:
                r.storeAddress = below(size);
                break;
        }
        const uint32_t widths[] = {8, 16, 32, 24, 0, 7, 9, 64};
        r.storeBits = widths[below(8)];
        if (below(50) == 0) r.storeAddress = 0xFFFFFFFF - below(4);
        return r;
    }
};

// Runs `rounds` random requests through ORVXCalculateChecksum, as linked into the test, and
// fails at the first whose result, text or bytes differ from the plain byte loop's.
inline void expectRandomRequestsMatchTheByteLoop(uint32_t seed, int rounds) {
    RequestDraw draw{std::mt19937(seed)};
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> image;
        const ChecksumCalculation request = draw.draw(&image);
        std::vector<uint8_t> expected = image;
        ChecksumCalculation reference = request;
        reference.data = expected.data();

        const int32_t result = ORVXCalculateChecksum(&request);
        const std::string text = lastError();
        const ReferenceOutcome outcome = referenceCalculate(&reference);

        const std::string name =
            "round " + std::to_string(round) + ": method " + std::to_string(request.checksumIndex) +
            ", size " + std::to_string(request.dataSize) + ", region " +
            std::to_string(request.regionStart) + ".." + std::to_string(request.regionEnd) +
            ", store " + std::to_string(request.storeAddress) + "/" +
            std::to_string(request.storeBits);
        ASSERT_EQ(hex(result), hex(outcome.result)) << name;
        ASSERT_EQ(text, outcome.text) << name;
        ASSERT_EQ(firstDifference(image, expected), "") << name;
    }
}

}  // namespace cuxsum::test
