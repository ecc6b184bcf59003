// guard_rails.cpp: requests the plug-in carries out that are almost surely a user's mistake.
// The plug-in accepts them all, as its hosts expect; refusing them is the tool's judgement.
#include "cuxsum.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

struct Span {
    uint64_t first, last;  // inclusive
    bool overlaps(const Span& other) const { return first <= other.last && other.first <= last; }
};

std::string spanText(const Span& span) {
    const std::string first = hexAddress(static_cast<uint32_t>(span.first));
    if (span.first == span.last) return first;
    return first + ".." + hexAddress(static_cast<uint32_t>(span.last));
}

// The bytes the checksum occupies; a width the plug-in does not write occupies none.
bool storeSpan(const Request& request, Span* span) {
    if (storeWidth(request) == 0) return false;
    *span = {request.store, uint64_t{request.store} + storeWidth(request) - 1};
    return true;
}

struct Protected {
    uint32_t first, last;  // offsets in one 16 KiB image
    const char* what;
};

// What a checksum must never land on: the controller starts through the vectors and the tools
// of the trade identify a tune by its number and ident.
const Protected kProtected[] = {
    {kTuneNumberOffset, kTuneNumberOffset + 1, "the tune number"},
    {kIdentOffset, kIdentOffset + 1, "the ident"},
    {kVectorsOffset, kRomSize - 1, "the vector table (the reset vector is its last two bytes)"},
};

}  // namespace

std::string storePlaceObjection(uint64_t imageSize, const Request& request) {
    if (imageSize != kRomSize && imageSize != kChipSize) return "";
    Span store{};
    if (!storeSpan(request, &store)) return "";
    for (uint64_t base = 0; base < imageSize; base += kRomSize) {
        for (const Protected& place : kProtected) {
            const Span span{base + place.first, base + place.last};
            if (!store.overlaps(span)) continue;
            return "the checksum at " + spanText(store) + " would overwrite " + place.what +
                   " at " + spanText(span) + "; a 14CUX image keeps its checksum fixer at " +
                   hexAddress(static_cast<uint32_t>(base + kFixerOffset));
        }
    }
    return "";
}

std::string requestObjection(const Request& request) {
    if (request.start > request.end) {
        return "the region is empty (its start " + hexAddress(request.start) +
               " is after its end " + hexAddress(request.end) +
               "): nothing would be summed, and the checksum would be " + "that of an empty region";
    }
    if (request.method != CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK) return "";
    const uint64_t length = uint64_t{request.end} - request.start + 1;
    if (length > CUXSUM_BIN_STACK_OFFSET) {
        return "the region is " + std::to_string(length) +
               " bytes long, more than the bin stack's 0x4000: its copy lands on its own first " +
               "part, which is lost, and the checksum feeds back through the copy, so no run " +
               "can settle the image";
    }
    Span store{};
    if (!storeSpan(request, &store) || request.start < CUXSUM_BIN_STACK_OFFSET) return "";
    const Span copy{request.start - CUXSUM_BIN_STACK_OFFSET, request.end - CUXSUM_BIN_STACK_OFFSET};
    if (store.overlaps(copy)) {
        return "the checksum at " + spanText(store) + " lies inside the lower copy " +
               spanText(copy) + ": every run copies the region over it, so the two halves can " +
               "never agree";
    }
    return "";
}

std::string guardRailObjection(uint64_t imageSize, const Request& request) {
    const std::string objection = storePlaceObjection(imageSize, request);
    return objection.empty() ? requestObjection(request) : objection;
}

}  // namespace cuxsum::image
