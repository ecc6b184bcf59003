// image_bytes.cpp: image bytes held in memory, the form every platform shares.
#include "image_bytes.h"

#include <cstring>
#include <utility>

namespace cuxsum::files {

// Keeps the working and original pointers on either two buffers or a pair of adopted maps. Taking
// up one form lets go of the other, and a non-null maps_ tells which is in use.
ImageBytes::ImageBytes() = default;
ImageBytes::~ImageBytes() = default;

void ImageBytes::hold(std::vector<uint8_t> bytes) {
    maps_.reset();
    // Copied before the move below, which empties `bytes`.
    workingBuffer_ = bytes;
    originalBuffer_ = std::move(bytes);
    working_ = workingBuffer_.data();
    original_ = originalBuffer_.data();
    size_ = originalBuffer_.size();
}

void ImageBytes::adopt(std::unique_ptr<Maps, LetGo> maps, uint8_t* working, const uint8_t* original,
                       size_t size) {
    originalBuffer_.clear();
    workingBuffer_.clear();
    maps_ = std::move(maps);
    working_ = working;
    original_ = original;
    size_ = size;
}

bool ImageBytes::write(size_t at, const uint8_t* data, size_t length) {
    // Comparing with size_ - at, once at <= size_ is known, cannot wrap as at + length could.
    if (maps_ || at > size_ || length > size_ - at) return false;
    std::memcpy(originalBuffer_.data() + at, data, length);
    std::memcpy(workingBuffer_.data() + at, data, length);
    return true;
}

}  // namespace cuxsum::files
