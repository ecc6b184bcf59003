// layouts.cpp: the two ways a 14CUX image is laid out in a file, by name and by size.
#include "cuxsum.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"

namespace cuxsum::image {

uint32_t storeWidth(const Request& request) {
    const bool written = request.bits == 8 || request.bits == 16 || request.bits == 32;
    return written ? request.bits / 8 : 0;
}

uint32_t regionLength(const Request& request) {
    return request.start > request.end ? 0 : request.end - request.start + 1;
}

const std::vector<Layout>& layouts() {
    // The controller's own start-up check is method 0 over the whole 16 KiB with an 8-bit fixer;
    // on a chip the image is the upper half, copied to the lower one in the same run.
    static const std::vector<Layout> kLayouts = {
        {"rom16",
         kRomSize,
         {CUXSUM_METHOD_CHECKSUM_ONLY, 0, kRomSize - 1, kFixerOffset, 8},
         "16 KiB image"},
        {"chip32",
         kChipSize,
         {CUXSUM_METHOD_CHECKSUM_AND_BIN_STACK, kRomSize, kChipSize - 1, kRomSize + kFixerOffset,
          8},
         "32 KiB 27C256 chip"},
    };
    return kLayouts;
}

const Layout* findLayout(std::string_view name) {
    for (const Layout& layout : layouts()) {
        if (name == layout.name) return &layout;
    }
    return nullptr;
}

const Layout* layoutForSize(uint64_t size) {
    for (const Layout& layout : layouts()) {
        if (size == layout.imageSize) return &layout;
    }
    return nullptr;
}

}  // namespace cuxsum::image
