// page_map.h: which pages of a private file map the process has made its own by writing them.
#pragma once

#include <cstddef>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::files {

// The pages of the private map of `length` bytes at `start` that were written (and so are no
// longer the file's), as offsets into the map, in order and merged. False when the kernel does
// not tell (no /proc/self/pagemap).
bool pagesMadePrivate(const void* start, size_t length, std::vector<ByteRange>* pages);

}  // namespace cuxsum::files
