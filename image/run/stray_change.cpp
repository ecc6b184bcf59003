// stray_change.cpp: the places a request lets the plug-in write, and the first change outside
// them.
#include <algorithm>

#include "cuxsum.h"
#include "cuxsum/image/run.h"

namespace cuxsum::image {

std::vector<ByteRange> writablePlaces(const Request& request, uint64_t size) {
    std::vector<ByteRange> spans;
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
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> merged;
    for (const ByteRange& span : spans) {
        if (!merged.empty() && span.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

bool findStrayChange(ByteView before, ByteView after, const Request& request, uint32_t* offset,
                     const std::vector<ByteRange>* within) {
    const uint64_t size = std::min(before.size(), after.size());
    const auto strayIn = [&](uint64_t start, uint64_t end) {
        if (start >= end) return false;
        const auto length = static_cast<size_t>(end - start);
        const Differences found = differences(before.part(static_cast<size_t>(start), length),
                                              after.part(static_cast<size_t>(start), length));
        if (found.count == 0) return false;
        *offset = static_cast<uint32_t>(start + found.first);
        return true;
    };
    const std::vector<ByteRange> places = writablePlaces(request, size);
    // Compares start..end-1 but for the writable places.
    const auto strayOutsidePlaces = [&](uint64_t start, uint64_t end) {
        for (const ByteRange& place : places) {
            if (place.end <= start) continue;
            if (place.start >= end) break;
            if (strayIn(start, place.start)) return true;
            start = std::max(start, place.end);
        }
        return strayIn(start, end);
    };
    if (within == nullptr) return strayOutsidePlaces(0, size);
    for (const ByteRange& part : *within) {
        if (strayOutsidePlaces(part.start, std::min(part.end, size))) return true;
    }
    return false;
}

}  // namespace cuxsum::image
