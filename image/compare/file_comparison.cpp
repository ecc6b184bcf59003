// file_comparison.cpp: two files compared by the images they hold, whatever their sizes.
#include "cuxsum/image/compare.h"
#include "cuxsum/image/facts.h"

namespace cuxsum::image {

FileComparison compareFiles(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    FileComparison r;
    r.a = locateImages(a);
    r.b = locateImages(b);
    r.comparable = r.a.found && r.b.found;
    if (!r.comparable) return r;
    r.images = compareImages(imageAt(a, r.a.imageOffset), imageAt(b, r.b.imageOffset));
    r.same = r.images.same;
    if (!r.a.hasLower || !r.b.hasLower) return r;

    r.lowersCompared = true;
    if (r.a.lowerEmpty || r.b.lowerEmpty) {
        // An erased half against data says all there is to say; byte detail would be noise.
        r.lowersSame = r.a.lowerEmpty && r.b.lowerEmpty && a[r.a.lowerOffset] == b[r.b.lowerOffset];
    } else {
        r.lowersDetailed = true;
        r.lowers = compareImages(imageAt(a, r.a.lowerOffset), imageAt(b, r.b.lowerOffset));
        r.lowersSame = r.lowers.same;
    }
    r.same = r.same && r.lowersSame;
    return r;
}

}  // namespace cuxsum::image
