// differences.cpp: where two images differ, the one compare behind the stray-change search,
// verify and the report.
#include <cstring>

#include "cuxsum/image/run.h"

namespace cuxsum::image {

Differences differences(ByteView a, ByteView b) {
    Differences d;
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    // Most of an image agrees: a fast pass over each block, and bytes counted only in a block
    // that differs.
    constexpr size_t kBlock = 64 * 1024;
    for (size_t block = 0; block < common; block += kBlock) {
        const size_t length = common - block < kBlock ? common - block : kBlock;
        if (std::memcmp(a.data() + block, b.data() + block, length) == 0) continue;
        for (size_t i = block; i < block + length; ++i) {
            if (a[i] != b[i] && d.count++ == 0) d.first = static_cast<uint32_t>(i);
        }
    }
    return d;
}

}  // namespace cuxsum::image
