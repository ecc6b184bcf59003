// byte_sum_x86.h: the passes on x86 vector units, each usable only where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {

#if defined(__x86_64__) || defined(__i386__)
#define CUXSUM_HAVE_X86_UNITS 1
uint8_t sumBytesSse2(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownSse2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
uint8_t sumBytesAvx2(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownAvx2(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
uint8_t sumBytesAvx512bw(const uint8_t* bytes, size_t count) noexcept;
uint8_t sumAndMoveDownAvx512bw(uint8_t* destination, const uint8_t* source, size_t count) noexcept;
#endif

// 32-bit Windows callers may enter with a stack aligned to 4 bytes only; should a unit ever
// spill a vector register, its stack frame must be realigned first.
#if defined(__i386__)
#define CUXSUM_VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#else
#define CUXSUM_VECTOR_ENTRY
#endif

// The vector moves load a block before storing it; their source lies at least this far above
// the destination, so that no store lands on bytes not yet read. No unit's vector is wider.
inline constexpr size_t kVectorMoveDistance = 128;

}  // namespace cuxsum::checksum
