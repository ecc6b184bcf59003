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
// sum8 itself, any other width stores nothing. The place has been checked by storeFits.
void writeChecksum(uint8_t* place, uint32_t storeBits, uint8_t sum8) noexcept;

}  // namespace cuxsum::checksum
