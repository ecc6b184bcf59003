// calculate.cpp: ORVXCalculateChecksum, which runs a method over the host's image in place.
#include <type_traits>

#include "boundary/entry_opening.h"
#include "checksum/byte_sum.h"
#include "checksum/pass_choice.h"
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
    if (opened != CUXSUM_S_OK) return opened;

    const ChecksumCalculation request = *calculation;
    if (request.data == nullptr || request.dataSize == 0) return CUXSUM_E_INVALIDARG;
    if (request.checksumIndex >= CUXSUM_METHOD_COUNT) {
        return fail(CUXSUM_E_INVALID_INDEX, kInvalidIndexText);
    }
    if (request.regionEnd >= request.dataSize) {
        return fail(CUXSUM_E_INCORRECT_ADDRESS, kRegionEndText);
    }

    const bool binStack = request.checksumIndex == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK;
    const bool regionEmpty = request.regionStart > request.regionEnd;
    // Method 1 copies every byte 0x4000 lower: from a region starting below 0x4000 the copy would
    // land before the image's first byte.
    if (binStack && !regionEmpty && request.regionStart < CUXSUM_BIN_STACK_OFFSET) {
        return fail(CUXSUM_E_INCORRECT_ADDRESS, kRegionStartText);
    }

    // Checked before the pass, so that fewer values live across it; reported after it.
    const bool storeFits =
        cuxsum::checksum::storeFits(request.storeAddress, request.storeBits, request.dataSize);

    uint8_t sum8 = 0;
    if (!regionEmpty) {
        const size_t count = static_cast<size_t>(request.regionEnd - request.regionStart) + 1;
        uint8_t* region = request.data + request.regionStart;
        // The byte at the store place is left out of the sum, as it stood before the call.
        const bool storeInRegion = request.storeAddress >= request.regionStart &&
                                   request.storeAddress <= request.regionEnd;
        const uint8_t excluded = storeInRegion ? request.data[request.storeAddress] : 0;
        sum8 = binStack ? cuxsum::checksum::sumAndMoveDown(region - CUXSUM_BIN_STACK_OFFSET, region,
                                                           count)
                        : cuxsum::checksum::sumBytesOnChosenUnit(region, count);
        sum8 = static_cast<uint8_t>(sum8 - excluded);
    }

    // A failed store check keeps the bin-stack copy already made: hosts rely on that order.
    if (!storeFits) return fail(CUXSUM_E_INCORRECT_ADDRESS, kStoreText);
    cuxsum::checksum::writeChecksum(request.data + request.storeAddress, request.storeBits, sum8);
    return CUXSUM_S_OK;
}
