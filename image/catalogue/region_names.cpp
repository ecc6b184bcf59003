// region_names.cpp: the catalogue's regions named as a tuner reads them.
#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {

// Supplies the words for regions, tunes and address lines. catalogueRegionName goes by index
// alone, so its cases must keep step with the order of the regions in the catalogue.
// tuneDescription and addressLinesText work from the data they are given and leave out the
// punctuation around empty parts.
std::string catalogueRegionName(size_t index) {
    const CatalogueRegion region = catalogueRegion(index);
    // Index 0 is map 0 and indices 2 to 6 are maps 1 to 5; index 1 sits between them and is left
    // to the switch.
    if (index <= 6 && index != 1) return "fuel map " + std::to_string(index == 0 ? 0 : index - 1);
    if (isCodeRegion(index)) return "program code " + hexRange(region.offset, region.length);
    switch (index) {
        case 1:
            return "the fixed values at " + hexRange(region.offset, region.length);
        case 7:
            return "the map lock and set-up values at " + hexRange(region.offset, region.length);
        case 8:
            return "the RPM axis";
        case kFirstCodeRegion + kCodeRegions:
            return "the CRC word";
        case kFirstCodeRegion + kCodeRegions + 1:
            return "the tune number";
        case kFirstCodeRegion + kCodeRegions + 2:
            return "the fixer";
        case kFirstCodeRegion + kCodeRegions + 3:
            return "the ident";
        // An index without a case lands here, so a region added to the catalogue needs its own
        // case.
        default:
            return "the vectors";
    }
}

std::string tuneDescription(const CatalogueTune& tune) {
    std::string words = tune.vehicle;
    // A market without a vehicle gets no comma, and with neither the brackets go too.
    if (*tune.market != '\0') words += std::string(words.empty() ? "" : ", ") + tune.market;
    return std::string(tune.name) + (words.empty() ? "" : " (" + words + ")");
}

std::string addressLinesText(uint32_t lines) {
    std::vector<std::string> names;
    for (int line = 0; line < 16; ++line) {
        if (lines >> line & 1) names.push_back("A" + std::to_string(line));
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Bits 8, 9 and 10 set give "A8, A9 and A10"; no bits give an empty text.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

}  // namespace cuxsum::image
