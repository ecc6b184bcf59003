// store_place.cpp: the checksum bytes written at the store place.
#include "checksum/store_place.h"

namespace cuxsum::checksum {

// Bounds are not checked here, so storeFits has to pass first.
void writeChecksum(uint8_t* place, uint32_t storeBits, uint8_t sum8) noexcept {
    switch (storeBits) {
        case 8:
            // The cast keeps the low byte of an unsigned difference: sum8 6 gives 0xFB, and 1
            // gives 0x00.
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
            // Width 24 can pass storeFits yet ends here.
            break;
    }
}

}  // namespace cuxsum::checksum
