// region_fixture.h: the image and request the benchmark times: a page-aligned image whose
// region starts at the bin-stack offset, right above its lower copy, the checksum in its last
// byte, 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "cuxsum.h"

namespace cuxsum::bench {

class RegionFixture {
  public:
    // A 32 KiB image gives the region 0x4000..0x7FFF, the real geometry.
    RegionFixture(uint32_t method, uint32_t regionSize)
        : size_(size_t{CUXSUM_BIN_STACK_OFFSET} + regionSize),
          image_(static_cast<uint8_t*>(::operator new(size_, kPage))) {
        // No byte is 0, so that a search for 0 crosses the whole region; the checksum byte,
        // written by every call, is the region's last.
        for (size_t i = 0; i < size_; ++i) image_.get()[i] = static_cast<uint8_t>(1 + i % 251);
        request.structSize = CUXSUM_CALCULATION_SIZE;
        request.checksumIndex = method;
        request.data = image_.get();
        request.dataSize = static_cast<uint32_t>(size_);
        request.regionStart = CUXSUM_BIN_STACK_OFFSET;
        request.regionEnd = static_cast<uint32_t>(size_ - 1);
        request.storeAddress = request.regionEnd;
        request.storeBits = 8;
    }

    ChecksumCalculation request{};
    uint8_t* image() { return image_.get(); }
    uint8_t* region() { return image_.get() + CUXSUM_BIN_STACK_OFFSET; }
    size_t regionSize() const { return size_ - CUXSUM_BIN_STACK_OFFSET; }

  private:
    static constexpr std::align_val_t kPage{4096};
    struct Free {
        void operator()(uint8_t* p) const { ::operator delete(p, kPage); }
    };
    size_t size_;
    std::unique_ptr<uint8_t, Free> image_;
};

}  // namespace cuxsum::bench
