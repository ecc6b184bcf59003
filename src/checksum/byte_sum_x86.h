// byte_sum_x86.h: the passes on x86 vector units, each usable only where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {

#if defined(__x86_64__) || defined(__i386__)
#define CUXSUM_HAVE_SSE2_UNIT 1
uint8_t sumBytesSse2(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownSse2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
#endif

// 32-byte registers only where the stack keeps them aligned: not on 32-bit Windows.
#if defined(__x86_64__)
#define CUXSUM_HAVE_AVX2_UNIT 1
uint8_t sumBytesAvx2(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownAvx2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
#endif

// The vector moves load a block before storing it; their source lies at least this far above
// the destination, so that no store lands on bytes not yet read.
inline constexpr size_t kVectorMoveDistance = 128;

}  // namespace cuxsum::checksum
