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
    holdDecoded(std::move(bytes));
    decoded_ = false;
}

void ImageBytes::holdDecoded(std::vector<uint8_t> bytes) {
    decoded_ = true;
    readBuffer_.reset();
    workingBuffer_ = bytes;
    originalBuffer_ = std::move(bytes);
    working_ = workingBuffer_.data();
    original_ = originalBuffer_.data();
    size_ = originalBuffer_.size();
}

uint8_t* ImageBytes::roomToRead(size_t size) {
    maps_.reset();
    decoded_ = false;
    originalBuffer_.clear();
    workingBuffer_.clear();
    readBuffer_.reset();
    // One block for both: new without () leaves the bytes uninitialised.
    readBuffer_.reset(new uint8_t[size * 2 + 1]);
    original_ = readBuffer_.get();
    working_ = readBuffer_.get() + size;
    size_ = size;
    return readBuffer_.get();
}

void ImageBytes::read() {
    if (size_ > 0) std::memcpy(working_, original_, size_);
}

void ImageBytes::adopt(std::unique_ptr<Maps, LetGo> maps, uint8_t* working, const uint8_t* original,
                       size_t size) {
    originalBuffer_.clear();
    workingBuffer_.clear();
    readBuffer_.reset();
    maps_ = std::move(maps);
    decoded_ = false;
    working_ = working;
    original_ = original;
    size_ = size;
}

bool ImageBytes::write(size_t at, const uint8_t* data, size_t length) {
    if (mapped() || at > size_ || length > size_ - at) return false;
    uint8_t* const original = readBuffer_ ? readBuffer_.get() : originalBuffer_.data();
    std::memcpy(original + at, data, length);
    std::memcpy(working_ + at, data, length);
    return true;
}

bool ImageBytes::restoreOriginal(size_t at, const uint8_t* data, size_t length) {
    if (mapped() || at > size_ || length > size_ - at) return false;
    uint8_t* const original = readBuffer_ ? readBuffer_.get() : originalBuffer_.data();
    std::memcpy(original + at, data, length);
    return true;
}

}  // namespace cuxsum::files
