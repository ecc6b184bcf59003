// writable_places.h: where a request lets the plug-in write, for the checks on its result.
#pragma once

#include <cstdint>
#include <vector>

#include "cuxsum_image.h"

namespace cuxsum::image {

// Bytes start..end-1 of an image.
struct Span {
    uint64_t start;
    uint64_t end;
};

// The store place and, for method 1, the region's lower copy, cut to an image of `size` bytes:
// in order, and merged where they meet.
std::vector<Span> writablePlaces(const Request& request, uint64_t size);

}  // namespace cuxsum::image
