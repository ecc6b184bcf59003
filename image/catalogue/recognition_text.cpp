// recognition_text.cpp: what the catalogue says of an image, in words.
#include "cuxsum/image/catalogue.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {

// Puts a Recognition into English. changedRegionNames names the regions that differ from the
// nearest tune, in the order recognition found them, and recognitionText builds a single line
// around those names. Neighbouring code regions share one address range, so there can be fewer
// names than changed regions.
std::vector<std::string> changedRegionNames(const Recognition& r) {
    std::vector<std::string> names;
    const std::vector<size_t>& changed = r.changedRegions;
    for (size_t k = 0; k < changed.size(); ++k) {
        // Code blocks side by side are one stretch of code.
        size_t last = k;
        // A run needs consecutive indices: code regions n, n+1 and n+3 give one range for the
        // first two and a separate name for the third.
        while (isCodeRegion(changed[k]) && last + 1 < changed.size() &&
               isCodeRegion(changed[last + 1]) && changed[last + 1] == changed[last] + 1) {
            ++last;
        }
        if (last == k) {
            names.push_back(catalogueRegionName(changed[k]));
            continue;
        }
        const CatalogueRegion first = catalogueRegion(changed[k]),
                              end = catalogueRegion(changed[last]);
        names.push_back("program code " +
                        hexRange(first.offset, end.offset + end.length - first.offset));
        k = last;
    }
    return names;
}

std::string recognitionText(const Recognition& r) {
    if (r.unmodified) return "factory " + r.nearestName + ", unmodified";
    // A line, not a list: the JSON has every region.
    constexpr size_t kNamed = 6;
    std::string changed;
    const std::vector<std::string> names = changedRegionNames(r);
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) {
        changed += (i == 0 ? "" : ", ") + names[i];
    }
    // This counts names, not regions: eight names give six and "and 2 regions more", and a joined
    // stretch of code counts as one.
    if (names.size() > kNamed) {
        changed += " and " + std::to_string(names.size() - kNamed) + " regions more";
    }
    // Zero unmatched blocks means that each code block that is not blank is in its place in some
    // tune, not necessarily the nearest. "no region" is for an image whose region hashes all agree
    // while its SHA-256 does not.
    if (r.nearest != nullptr && r.unmatchedCodeBlocks == 0) {
        return r.nearestName + ", changed: " + (changed.empty() ? "no region" : changed);
    }
    // Asked before the text below, which would otherwise read "0 of 0 blocks".
    if (r.codeBlocks == 0) return "no program code to recognise: every code block is blank";
    std::string text = "the program code matches no factory firmware in " +
                       std::to_string(r.unmatchedCodeBlocks) + " of " +
                       std::to_string(r.codeBlocks) + " blocks";
    if (r.nearest != nullptr) text += "; the nearest is " + r.nearestName + ", changed: " + changed;
    return text;
}

}  // namespace cuxsum::image
