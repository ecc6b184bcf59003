// tune_edits.cpp: the tune number and the ident written into an image, by every front that edits
// them.
#include "cuxsum/image/facts.h"

namespace cuxsum::image {
namespace {

bool twoByteEdit(uint64_t size, uint32_t imageOffset, uint32_t at, const uint8_t value[2],
                 TwoByteEdit* edit) {
    if (uint64_t{imageOffset} + kRomSize > size) return false;
    edit->at = imageOffset + at;
    edit->bytes[0] = value[0];
    edit->bytes[1] = value[1];
    return true;
}

}  // namespace

bool tuneNumberEdit(uint64_t size, uint32_t imageOffset, const uint8_t tune[2], TwoByteEdit* edit) {
    return twoByteEdit(size, imageOffset, kTuneNumberOffset, tune, edit);
}

bool identEdit(uint64_t size, uint32_t imageOffset, const uint8_t ident[2], TwoByteEdit* edit) {
    return twoByteEdit(size, imageOffset, kIdentOffset, ident, edit);
}

}  // namespace cuxsum::image
