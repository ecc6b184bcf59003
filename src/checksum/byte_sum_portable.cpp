// byte_sum_portable.cpp: the passes in plain C++, for processors without a faster unit.
#include "checksum/byte_sum_portable.h"

#include <cstring>

namespace cuxsum::checksum {

uint8_t sumBytesPortable(const uint8_t* bytes, size_t count) noexcept {
    // A wide accumulator wraps modulo 2^32, which keeps the total modulo 256 exact.
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i) total += bytes[i];
    return static_cast<uint8_t>(total);
}

uint8_t sumAndMoveDownPortable(uint8_t* destination, const uint8_t* source, size_t count) noexcept {
    // Sum a block while it is unchanged, then move it; a block's move writes only below the
    // next block, so every block is summed before anything lands on it.
    constexpr size_t kBlock = 4096;
    uint32_t total = 0;
    for (size_t done = 0; done < count; done += kBlock) {
        const size_t length = count - done < kBlock ? count - done : kBlock;
        total += sumBytesPortable(source + done, length);
        std::memmove(destination + done, source + done, length);
    }
    return static_cast<uint8_t>(total);
}

}  // namespace cuxsum::checksum
