// store_place.h: where the checksum goes, and the bytes that are written there.
#pragma once

#include <cstdint>

namespace cuxsum::checksum {

// Whether a checksum of `storeBits` bits at `storeAddress` lies inside an image of `dataSize`
// bytes. The width counts whole bytes (storeBits >> 3). A width of no whole byte keeps the
// host's 32-bit bound, in which address 0 wraps to the last offset and fails.
constexpr bool storeFits(uint32_t storeAddress, uint32_t storeBits, uint32_t dataSize) noexcept {
    const uint32_t width = storeBits >> 3;
    if (width == 0) return static_cast<uint32_t>(storeAddress - 1u) < dataSize;
    return storeAddress < dataSize && width <= dataSize - storeAddress;
}

// Writes the checksum of `sum8` little-endian: 8 bits store 1 - sum8, 16 and 32 bits store
// sum8 itself, any other width stores nothing. The place has been checked by storeFits. Inline,
// so that the entry point makes no call for it.
inline void writeChecksum(uint8_t* place, uint32_t storeBits, uint8_t sum8) noexcept {
    switch (storeBits) {
        case 8:
            place[0] = static_cast<uint8_t>(1u - sum8);
            break;
        case 16:
            place[0] = sum8;
            place[1] = 0;
            break;
        case 32:
            place[0] = sum8;
            place[1] = 0;
            place[2] = 0;
            place[3] = 0;
            break;
        default:
            break;
    }
}

}  // namespace cuxsum::checksum
