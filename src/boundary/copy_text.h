// copy_text.h: the bounded copy through which every text reaches a record or a caller's buffer.
#pragma once

#include <cstdint>

#include "cuxsum.h"

// A text cut to fit its field (from ERROR_INSUFFICIENT_BUFFER). Only copyText returns it, and no
// entry point passes it on: a cut text is never reported to the host.
#define CUXSUM_E_INSUFFICIENT_BUFFER CUXSUM_RESULT(0x8007007A)

namespace cuxsum {

// Copies source into destination, at most `capacity` bytes (1 to 0x7FFFFFFF) including the NUL.
// A text that does not fit is cut to its first capacity - 1 characters and
// CUXSUM_E_INSUFFICIENT_BUFFER is returned. Bytes after the written NUL are never touched.
CuxsumResult copyText(int32_t capacity, const char* source, char* destination) noexcept;

}  // namespace cuxsum
