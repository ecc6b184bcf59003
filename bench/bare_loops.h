// bare_loops.h: the machine's limit for each vector width: loops that only load and add (and
// store, for the move), against which the benchmark sets each unit of the same width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::bench {

// Four loads and adds into two sums a trip, as the units' main loop makes; the move stores each
// vector 0x4000 lower. `count` is a multiple of four vectors; the result only keeps the sums
// alive. Callable only where the processor has the width's instruction set.
uint8_t bareSumSse2(const uint8_t* source, size_t count) noexcept;
uint8_t bareSumAvx2(const uint8_t* source, size_t count) noexcept;
uint8_t bareSumAvx512bw(const uint8_t* source, size_t count) noexcept;
uint8_t bareMoveSse2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
uint8_t bareMoveAvx2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
uint8_t bareMoveAvx512bw(uint8_t* destination, const uint8_t* source, size_t count) noexcept;

}  // namespace cuxsum::bench
