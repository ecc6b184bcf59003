// image_maps.cpp: on Windows an image is read into memory, never mapped: Windows refuses to
// replace or remove a file while any process has a view of it, so a reader's map would make
// another program's update of the same file fail for as long as the reader runs.
#include "image_bytes.h"

namespace cuxsum::files {

struct ImageBytes::Maps {};

void ImageBytes::LetGo::operator()(Maps* maps) const {
    delete maps;
}

bool ImageBytes::changedSinceRead() const {
    return false;
}

bool ImageBytes::writtenParts(std::vector<ByteRange>*) const {
    return false;
}

}  // namespace cuxsum::files
