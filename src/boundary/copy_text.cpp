// copy_text.cpp: the bounded text copy.
#include "boundary/copy_text.h"

#include "boundary/result_codes.h"

namespace cuxsum {

CuxsumResult copyText(int32_t capacity, const char* source, char* destination) noexcept {
    for (int32_t i = 0; i < capacity; ++i) {
        destination[i] = source[i];
        if (source[i] == '\0') return kOk;
    }
    destination[capacity - 1] = '\0';
    return kInsufficientBuffer;
}

}  // namespace cuxsum
