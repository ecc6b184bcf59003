// copy_text.cpp: the bounded text copy.
#include "boundary/copy_text.h"

namespace cuxsum {

// Stops at the first NUL copied; if none comes, the last byte copied gives way: "abcd" at capacity
// 4 becomes "abc".
CuxsumResult copyText(int32_t capacity, const char* source, char* destination) noexcept {
    for (int32_t i = 0; i < capacity; ++i) {
        destination[i] = source[i];
        if (source[i] == '\0') return CUXSUM_S_OK;
    }
    destination[capacity - 1] = '\0';
    return CUXSUM_E_INSUFFICIENT_BUFFER;
}

}  // namespace cuxsum
