// byte_sum_vector_pass.h: the fast pass over a region, written once for every vector unit.
//
// Bytes are added lane by lane with wrapping 8-bit adds: the total of all lanes modulo 256 is
// the sum modulo 256, so lanes may overflow freely, and the unit folds them once at the end.
// The move stores each vector right after loading and adding it, so the region crosses memory
// once. Each unit's file includes this with its own instruction set; nothing here has external
// linkage, so the copies never mix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksum/byte_sum_x86.h"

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

// Unit provides Vector, kWidth, kMasked, zero, load, store, add and fold; with kMasked also
// loadFirst(p, n) and storeFirst(p, v, n), which touch only the first n bytes at p, and without
// it keepFirst(v, n) and keepLast(v, n), which zero all lanes but the first or last n.
// With kMove the source lies at least kVectorMoveDistance above the destination.
template <typename Unit, bool kMove>
inline uint8_t vectorPass(uint8_t* destination, const uint8_t* source, size_t count) {
    using Vector = typename Unit::Vector;
    constexpr size_t kWidth = Unit::kWidth;
    static_assert(kWidth <= kVectorMoveDistance, "a vector is read whole before it is stored");
    if constexpr (!Unit::kMasked) {
        if (count < kWidth) return scalarPass<kMove>(destination, source, count);
    }

    // Two sums and one vector in flight, and the first vector aside: four registers, which even
    // 32-bit code's eight hold without spilling, and enough adds per cycle for two loads per
    // cycle.
    Vector a = Unit::zero(), b = a, first;
    // Vectors that straddle cache lines cost up to twice as much (measured for the move at every
    // alignment), so the loop starts where the stores (for the move) or the loads (for the sum)
    // are aligned to a whole vector. The bytes before are one vector, masked to them; without
    // masked memory the move stores that vector whole, and the loop stores its last bytes again.
    // That vector is added last, so that the loop's sums need not wait for its mask.
    const auto anchor = reinterpret_cast<uintptr_t>(kMove ? destination : source);
    size_t head = (kWidth - anchor % kWidth) % kWidth;
    if constexpr (Unit::kMasked) {
        if (head > count) head = count;
        first = Unit::loadFirst(source, head);
        if (kMove) Unit::storeFirst(destination, first, head);
    } else {
        const Vector v = Unit::load(source);
        first = Unit::keepFirst(v, static_cast<int>(head));
        if (kMove) Unit::store(destination, v);
    }

    size_t i = head;
    const auto step = [&](Vector& sum, size_t at) {
        Vector v = Unit::load(source + at);
        // One load for the add and the store: without this, GCC loads the vector twice.
        if (kMove) __asm__("" : "+v"(v));
        sum = Unit::add(sum, v);
        // The sum stays in its register: without this, GCC regroups the adds of a turn as
        // (v0 + v2) + a and copies the result back into a's register on every turn.
        __asm__("" : "+v"(sum));
        if (kMove) Unit::store(destination + at, v);
    };
    for (; count - i >= 4 * kWidth; i += 4 * kWidth) {
        step(a, i);
        step(b, i + kWidth);
        step(a, i + 2 * kWidth);
        step(b, i + 3 * kWidth);
    }
    for (; count - i >= kWidth; i += kWidth) step(a, i);

    // The last bytes: masked to them, or by the vector that ends the region, masked to the bytes
    // not yet added.
    if (i < count) {
        if constexpr (Unit::kMasked) {
            const Vector v = Unit::loadFirst(source + i, count - i);
            b = Unit::add(b, v);
            if (kMove) Unit::storeFirst(destination + i, v, count - i);
        } else {
            const size_t last = count - kWidth;
            const Vector v = Unit::load(source + last);
            b = Unit::add(b, Unit::keepLast(v, static_cast<int>(count - i)));
            if (kMove) Unit::store(destination + last, v);
        }
    }
    return Unit::fold(Unit::add(Unit::add(a, b), first));
}

}  // namespace
}  // namespace cuxsum::checksum
