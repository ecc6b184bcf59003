// reference_calculation.h: the calculation as one plain byte loop, the judge of the real one.
#pragma once

#include <cstdint>

#include "cuxsum.h"

namespace cuxsum::test {

struct ReferenceOutcome {
    int32_t result;
    const char* text;  // the last-error text the call must leave, "" for none
};

// Runs the request on c.data exactly as the rules read, one byte at a time, in ascending order.
inline ReferenceOutcome referenceCalculate(const ChecksumCalculation* c) {
    if (c == nullptr) return {CUXSUM_E_INVALIDARG, ""};
    if (c->structSize != sizeof(ChecksumCalculation)) return {CUXSUM_E_PRODUCT_VERSION, ""};
    if (c->data == nullptr || c->dataSize == 0) return {CUXSUM_E_INVALIDARG, ""};
    if (c->checksumIndex > 1) return {CUXSUM_E_INVALID_INDEX, "Invalid Checksum Index"};
    if (c->regionEnd >= c->dataSize) {
        return {CUXSUM_E_INCORRECT_ADDRESS, "Region end address is beyond data size"};
    }
    if (c->checksumIndex == 1 && c->regionStart <= c->regionEnd && c->regionStart < 0x4000) {
        return {CUXSUM_E_INCORRECT_ADDRESS, "Region start address is below bin stack offset"};
    }
    uint8_t sum8 = 0;
    if (c->regionStart <= c->regionEnd) {
        for (uint64_t i = c->regionStart; i <= c->regionEnd; ++i) {
            if (c->checksumIndex == 1) c->data[i - 0x4000] = c->data[i];
            if (i != c->storeAddress) sum8 = static_cast<uint8_t>(sum8 + c->data[i]);
        }
    }
    const uint32_t width = c->storeBits >> 3;
    const uint64_t last = width == 0 ? static_cast<uint32_t>(c->storeAddress - 1u)
                                     : uint64_t{c->storeAddress} + width - 1;
    if (last >= c->dataSize) {
        return {CUXSUM_E_INCORRECT_ADDRESS, "Checksum store address is beyond data size"};
    }
    uint8_t* place = c->data + c->storeAddress;
    if (c->storeBits == 8) place[0] = static_cast<uint8_t>(1 - sum8);
    if (c->storeBits == 16 || c->storeBits == 32) {
        for (uint32_t b = 0; b < c->storeBits / 8; ++b) place[b] = b == 0 ? sum8 : 0;
    }
    return {CUXSUM_S_OK, ""};
}

}  // namespace cuxsum::test
