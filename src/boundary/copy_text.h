// copy_text.h: the bounded copy through which every text reaches a record or a caller's buffer.
#pragma once

#include <cstdint>

#include "cuxsum.h"

namespace cuxsum {

// Copies source into destination, at most `capacity` bytes (1 to 0x7FFFFFFF) including the NUL.
// A text that does not fit is cut to its first capacity - 1 characters and kInsufficientBuffer
// is returned. Bytes after the written NUL are never touched.
CuxsumResult copyText(int32_t capacity, const char* source, char* destination) noexcept;

}  // namespace cuxsum
