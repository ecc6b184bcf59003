// binary_streams.h: standard streams that carry bytes as they are, on every platform, and writes
// that fail rather than end the process.
#pragma once

#include <cstdio>

namespace cuxsum::files {

// Where the C library translates line ends (Windows text mode turns 0x0A into 0x0D 0x0A and
// stops reading at 0x1A), switches `stream` to binary; elsewhere does nothing.
void useBinaryMode(std::FILE* stream);

// Where a write past the process's file-size limit (ulimit -f) would end the process with a
// signal (SIGXFSZ), makes it the write's error (EFBIG) instead, so that the file is reported and
// the next one handled; elsewhere does nothing. Called before every write of an image.
void failWritesPastSizeLimit();

}  // namespace cuxsum::files
