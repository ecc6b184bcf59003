// bare_loop.h: the bare loop written once for every vector width: the units' main loop with
// nothing around it, no head, no tail, no fold. Each width's file includes this with its own
// instruction set, as the plug-in's units include theirs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cuxsum::bench {
namespace {

// Unit provides Vector, kWidth, zero, load, store, add and low (a lane that depends on all).
// `count` is a multiple of four vectors.
template <typename Unit, bool kMove>
inline uint8_t bareLoop(uint8_t* destination, const uint8_t* source, size_t count) {
    using Vector = typename Unit::Vector;
    constexpr size_t kWidth = Unit::kWidth;
    Vector a = Unit::zero(), b = a;
    // The same steps as the units': the empty asm keeps one load for the add and the store, and
    // the sum in its register. Pointers that advance, not an index, as in the units: an indexed
    // load folded into a three-operand add is split into two uops on Intel's cores.
    const auto step = [&](Vector& sum, const uint8_t* from, uint8_t* to) {
        Vector v = Unit::load(from);
        if (kMove) __asm__("" : "+v"(v));
        sum = Unit::add(sum, v);
        __asm__("" : "+v"(sum));
        if (kMove) Unit::store(to, v);
    };
    const uint8_t* const end = source + count;
    for (; source != end; source += 4 * kWidth) {
        step(a, source, destination);
        step(b, source + kWidth, destination + kWidth);
        step(a, source + 2 * kWidth, destination + 2 * kWidth);
        step(b, source + 3 * kWidth, destination + 3 * kWidth);
        if (kMove) destination += 4 * kWidth;
    }
    return Unit::low(Unit::add(a, b));
}

}  // namespace
}  // namespace cuxsum::bench
