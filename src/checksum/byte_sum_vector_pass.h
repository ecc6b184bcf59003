// byte_sum_vector_pass.h: the fast pass over a region, written once for every vector unit.
//
// Bytes are added lane by lane with wrapping 8-bit adds: the total of all lanes modulo 256 is
// the sum modulo 256, so lanes may overflow freely, and the unit folds them once at the end.
// The move stores each block right after loading and adding it, so the region crosses memory
// once. Each unit's file includes this with its own instruction set; nothing here has external
// linkage, so the copies never mix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::checksum {
namespace {

template <bool kMove>
inline uint8_t scalarPass(uint8_t* destination, const uint8_t* source, size_t count) {
    uint8_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        total = static_cast<uint8_t>(total + source[i]);
        if (kMove) destination[i] = source[i];
    }
    return total;
}

// Blocks that straddle cache lines cost up to twice as much (measured for the move at every
// alignment), so the main loop starts where the stores (for the move) or the loads (for the sum)
// begin a line.
constexpr size_t kLine = 64;

// Unit provides Vector, kWidth, zero, load, store, add, keepFirst(v, n), keepLast(v, n), fold.
// With kMove the source lies at least kVectorMoveDistance above the destination.
template <typename Unit, bool kMove>
inline uint8_t vectorPass(uint8_t* destination, const uint8_t* source, size_t count) {
    using Vector = typename Unit::Vector;
    constexpr size_t kWidth = Unit::kWidth;
    constexpr size_t kBlock = 4 * kWidth;
    static_assert(kBlock >= kLine, "the head fits in the first block");
    if (count < kBlock) return scalarPass<kMove>(destination, source, count);

    Vector a = Unit::zero(), b = a, c = a, d = a;
    // The bytes before the first line start, by whole vectors masked to them; the move stores
    // those vectors whole, and the main loop stores the same bytes again.
    const auto anchor = reinterpret_cast<uintptr_t>(kMove ? destination : source);
    const size_t head = (kLine - anchor % kLine) % kLine;
    for (size_t k = 0; k < kLine / kWidth; ++k) {
        const Vector v = Unit::load(source + k * kWidth);
        a = Unit::add(a, Unit::keepFirst(v, static_cast<int>(head) - static_cast<int>(k * kWidth)));
        if (kMove) Unit::store(destination + k * kWidth, v);
    }

    size_t i = head;
    for (; i + kBlock <= count; i += kBlock) {
        const Vector v0 = Unit::load(source + i);
        const Vector v1 = Unit::load(source + i + kWidth);
        const Vector v2 = Unit::load(source + i + 2 * kWidth);
        const Vector v3 = Unit::load(source + i + 3 * kWidth);
        a = Unit::add(a, v0);
        b = Unit::add(b, v1);
        c = Unit::add(c, v2);
        d = Unit::add(d, v3);
        if (kMove) {
            Unit::store(destination + i, v0);
            Unit::store(destination + i + kWidth, v1);
            Unit::store(destination + i + 2 * kWidth, v2);
            Unit::store(destination + i + 3 * kWidth, v3);
        }
    }
    for (; i + kWidth <= count; i += kWidth) {
        const Vector v = Unit::load(source + i);
        a = Unit::add(a, v);
        if (kMove) Unit::store(destination + i, v);
    }
    // The last bytes, by the vector that ends the region, masked to the bytes not yet added.
    if (i < count) {
        const size_t last = count - kWidth;
        const Vector v = Unit::load(source + last);
        b = Unit::add(b, Unit::keepLast(v, static_cast<int>(count - i)));
        if (kMove) Unit::store(destination + last, v);
    }
    return Unit::fold(Unit::add(Unit::add(a, b), Unit::add(c, d)));
}

}  // namespace
}  // namespace cuxsum::checksum
