// byte_sum_dispatch.cpp: picks the unit that runs the passes on this processor.
#include "checksum/byte_sum.h"
#include "checksum/byte_sum_portable.h"

namespace cuxsum::checksum {

uint8_t sumBytes(const uint8_t* bytes, size_t count) noexcept {
    return sumBytesPortable(bytes, count);
}

uint8_t sumAndMoveDown(uint8_t* destination, const uint8_t* source, size_t count) noexcept {
    return sumAndMoveDownPortable(destination, source, count);
}

}  // namespace cuxsum::checksum
