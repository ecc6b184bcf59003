// input_reader.h: turns the fuzzer's bytes into field values, with boundary values frequent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace cuxsum::fuzz {

class InputReader {
  public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next byte, or 0 once the input is used up.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint32_t raw32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{byte()} << (8 * i);
        return value;
    }

    // Three times in four one of `specials`, else any 32-bit value: edges are where faults live.
    uint32_t pick(std::initializer_list<uint32_t> specials) {
        const uint8_t choice = byte();
        if (choice >= 0xC0) return raw32();
        return specials.begin()[choice % specials.size()];
    }

    // What is left of the input, to fill images and records with.
    const uint8_t* rest() const { return data_ + at_; }
    size_t restSize() const { return size_ - at_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace cuxsum::fuzz
