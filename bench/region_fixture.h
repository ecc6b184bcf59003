// region_fixture.h: the image and request both speed programs time: a region right above its
// lower copy, the checksum in its middle, 8 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "cuxsum.h"

namespace cuxsum::bench {

struct RegionFixture {
    static constexpr uint32_t kLower = CUXSUM_BIN_STACK_OFFSET;
    std::vector<uint8_t> image;
    ChecksumCalculation request{};

    // No byte is 0, so that memchr for 0 crosses the whole region.
    RegionFixture(uint32_t method, uint32_t regionSize) : image(size_t{kLower} + regionSize) {
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(1 + i % 251);
        request.structSize = CUXSUM_CALCULATION_SIZE;
        request.checksumIndex = method;
        request.data = image.data();
        request.dataSize = static_cast<uint32_t>(image.size());
        request.regionStart = kLower;
        request.regionEnd = kLower + regionSize - 1;
        request.storeAddress = kLower + regionSize / 2;
        request.storeBits = 8;
    }
    uint8_t* region() { return image.data() + kLower; }
    size_t regionSize() const { return image.size() - kLower; }
};

}  // namespace cuxsum::bench
