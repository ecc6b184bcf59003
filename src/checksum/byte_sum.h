// byte_sum.h: the two passes over a region that the methods need, on plain spans of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {

// Sum of `count` bytes modulo 256.
uint8_t sumBytes(const uint8_t* bytes, size_t count) noexcept;

// Sum modulo 256 of the `count` bytes at `source`, moved to `destination`, which lies below
// `source`. Every byte is summed as it stood before the call, also where the ranges overlap.
uint8_t sumAndMoveDown(uint8_t* destination, const uint8_t* source, size_t count) noexcept;

}  // namespace cuxsum::checksum
