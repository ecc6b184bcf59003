// owned_catalogue.cpp: a catalogue made from images in memory.
#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// Where the tail keeps the tune number and the ident (H; the same in every layout).
constexpr uint32_t kTuneNumberOffset = 0x3FE9, kIdentOffset = 0x3FEC;

}  // namespace

OwnedCatalogue::OwnedCatalogue(std::vector<Entry> entries) {
    // Filled first, pointed into after: the vectors no longer move.
    for (const Entry& entry : entries) {
        const uint8_t* image = entry.image.data();
        strings_.push_back({entry.name,
                            tuneNumberText(image[kTuneNumberOffset], image[kTuneNumberOffset + 1]),
                            entry.vehicle, entry.market, sha256Hex(ByteView(entry.image))});
        std::vector<uint64_t> hashes;
        for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
            hashes.push_back(catalogueRegionHash(image, i));
        }
        hashes_.push_back(std::move(hashes));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* image = entries[i].image.data();
        tunes_.push_back({strings_[i].name.c_str(), strings_[i].tuneNumber.c_str(),
                          static_cast<uint16_t>(image[kIdentOffset] << 8 | image[kIdentOffset + 1]),
                          strings_[i].vehicle.c_str(), strings_[i].market.c_str(),
                          strings_[i].sha256.c_str(), byteTotal(image), byteMomentsHash(image),
                          hashes_[i].data()});
    }
}

}  // namespace cuxsum::image
