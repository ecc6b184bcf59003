// binary_streams.h: standard streams that carry bytes as they are, on every platform.
#pragma once

#include <cstdio>

namespace cuxsum::files {

// Where the C library translates line ends (Windows text mode turns 0x0A into 0x0D 0x0A and
// stops reading at 0x1A), switches `stream` to binary; elsewhere does nothing.
void useBinaryMode(std::FILE* stream);

}  // namespace cuxsum::files
