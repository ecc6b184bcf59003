// cuxsum_byte_view.h: bytes that another owns, such as a vector or a file's map, read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cuxsum {

// A view of `size` bytes at `data`; a vector converts to one, so a function taking a view takes
// a vector as well. The owner keeps the bytes alive and in place while the view is used.
class ByteView {
  public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ByteView(const std::vector<uint8_t>& bytes)  // NOLINT(google-explicit-constructor)
        : data_(bytes.data()), size_(bytes.size()) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](size_t at) const { return data_[at]; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    // Bytes at..at+length-1, within this view.
    ByteView part(size_t at, size_t length) const { return ByteView(data_ + at, length); }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Bytes start..end-1 of a view.
struct ByteRange {
    uint64_t start;
    uint64_t end;
};

}  // namespace cuxsum
