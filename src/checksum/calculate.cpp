// calculate.cpp: ORVXCalculateChecksum, which runs a method over the host's image in place.
#include <type_traits>

#include "boundary/entry_opening.h"
#include "checksum/byte_sum.h"
#include "checksum/store_place.h"

static_assert(std::is_same_v<decltype(&ORVXCalculateChecksum), ORVXCalculateChecksumFn>,
              "export matches its published type");

namespace {

constexpr char kInvalidIndexText[] = "Invalid Checksum Index";
constexpr char kRegionEndText[] = "Region end address is beyond data size";
constexpr char kRegionStartText[] = "Region start address is below bin stack offset";
constexpr char kStoreText[] = "Checksum store address is beyond data size";

CuxsumResult fail(CuxsumResult result, const char* text) noexcept {
    cuxsum::setLastError(text);
    return result;
}

}  // namespace

extern "C" CUXSUM_API CuxsumResult CUXSUM_CALL
ORVXCalculateChecksum(const ChecksumCalculation* calculation) {
    const CuxsumResult opened = cuxsum::openEntry(calculation, CUXSUM_CALCULATION_SIZE);
    if (opened != cuxsum::kOk) return opened;

    const ChecksumCalculation c = *calculation;
    if (c.data == nullptr || c.dataSize == 0) return cuxsum::kInvalidArg;
    if (c.checksumIndex >= CUXSUM_METHOD_COUNT) {
        return fail(cuxsum::kInvalidIndex, kInvalidIndexText);
    }
    if (c.regionEnd >= c.dataSize) return fail(cuxsum::kIncorrectAddress, kRegionEndText);

    const bool binStack = c.checksumIndex == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK;
    const bool regionEmpty = c.regionStart > c.regionEnd;
    // Method 1 copies every byte 0x4000 lower: from a region starting below 0x4000 the copy would
    // land before the image's first byte.
    if (binStack && !regionEmpty && c.regionStart < CUXSUM_BIN_STACK_OFFSET) {
        return fail(cuxsum::kIncorrectAddress, kRegionStartText);
    }

    uint8_t sum8 = 0;
    if (!regionEmpty) {
        const size_t count = static_cast<size_t>(c.regionEnd - c.regionStart) + 1;
        uint8_t* region = c.data + c.regionStart;
        // The byte at the store place is left out of the sum, as it stood before the call.
        const bool storeInRegion = c.storeAddress >= c.regionStart && c.storeAddress <= c.regionEnd;
        const uint8_t excluded = storeInRegion ? c.data[c.storeAddress] : 0;
        sum8 = binStack ? cuxsum::checksum::sumAndMoveDown(region - CUXSUM_BIN_STACK_OFFSET, region,
                                                           count)
                        : cuxsum::checksum::sumBytes(region, count);
        sum8 = static_cast<uint8_t>(sum8 - excluded);
    }

    // A failed store check keeps the bin-stack copy already made: hosts rely on that order.
    if (!cuxsum::checksum::storeFits(c.storeAddress, c.storeBits, c.dataSize)) {
        return fail(cuxsum::kIncorrectAddress, kStoreText);
    }
    cuxsum::checksum::writeChecksum(c.data + c.storeAddress, c.storeBits, sum8);
    return cuxsum::kOk;
}
