// stray_change.cpp: the places a request lets the plug-in write, and the first change outside
// them.
#include <algorithm>
#include <cstring>

#include "cuxsum_image.h"
#include "writable_places.h"

namespace cuxsum::image {

std::vector<Span> writablePlaces(const Request& request, uint64_t size) {
    std::vector<Span> spans;
    const auto add = [&](uint64_t start, uint64_t end) {
        end = std::min(end, size);
        if (start < end) spans.push_back({start, end});
    };
    add(request.store, uint64_t{request.store} + storeWidth(request));
    if (request.method == CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK && request.start <= request.end &&
        request.start >= CUXSUM_BIN_STACK_OFFSET) {
        add(request.start - CUXSUM_BIN_STACK_OFFSET,
            uint64_t{request.end} + 1 - CUXSUM_BIN_STACK_OFFSET);
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

bool findStrayChange(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                     const Request& request, uint32_t* offset) {
    const uint64_t size = std::min(before.size(), after.size());
    uint64_t from = 0;
    const auto strayIn = [&](uint64_t start, uint64_t end) {
        // One fast pass; the byte-by-byte search only where they differ.
        if (start >= end || std::memcmp(before.data() + start, after.data() + start,
                                        static_cast<size_t>(end - start)) == 0) {
            return false;
        }
        for (uint64_t at = start; at < end; ++at) {
            if (before[static_cast<size_t>(at)] != after[static_cast<size_t>(at)]) {
                *offset = static_cast<uint32_t>(at);
                return true;
            }
        }
        return false;
    };
    for (const Span& span : writablePlaces(request, size)) {
        if (strayIn(from, span.start)) return true;
        from = span.end;
    }
    return strayIn(from, size);
}

}  // namespace cuxsum::image
