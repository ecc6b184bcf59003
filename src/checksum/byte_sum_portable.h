// byte_sum_portable.h: the passes in plain C++, the reference for every faster unit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {

uint8_t sumBytesPortable(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownPortable(uint8_t* destination, const uint8_t* source, size_t count) noexcept;

}  // namespace cuxsum::checksum
