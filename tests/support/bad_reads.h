// bad_reads.h: an image as a faulty programmer or chip would read it, made by code: a data line
// stuck, two address lines swapped, one inverted or stuck, a block erased, every bit flipped; and
// a catalogue of made-up tunes to recognise images by.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cuxsum/image/catalogue.h"
#include "support/made_up_image.h"

namespace cuxsum::test {

inline std::vector<uint8_t> stuckDataBit(std::vector<uint8_t> image, int bit, int value) {
    for (uint8_t& byte : image) {
        byte = static_cast<uint8_t>(value ? byte | 1u << bit : byte & ~(1u << bit));
    }
    return image;
}

// Read through an address fault: the byte read at x is the chip's byte at map(x).
template <typename Map>
std::vector<uint8_t> readThrough(const std::vector<uint8_t>& image, Map map) {
    std::vector<uint8_t> read(image.size());
    for (uint32_t x = 0; x < image.size(); ++x) read[x] = image[map(x)];
    return read;
}

inline std::vector<uint8_t> swappedLines(const std::vector<uint8_t>& image, int a, int b) {
    return readThrough(image, [a, b](uint32_t x) {
        const uint32_t differ = ((x >> a) ^ (x >> b)) & 1u;
        return x ^ (differ << a | differ << b);
    });
}

inline std::vector<uint8_t> invertedLine(const std::vector<uint8_t>& image, int a) {
    return readThrough(image, [a](uint32_t x) { return x ^ 1u << a; });
}

inline std::vector<uint8_t> stuckLine(const std::vector<uint8_t>& image, int a, int value) {
    return readThrough(image,
                       [a, value](uint32_t x) { return value ? x | 1u << a : x & ~(1u << a); });
}

inline std::vector<uint8_t> erasedBlock(std::vector<uint8_t> image, uint32_t at, uint8_t byte) {
    for (uint32_t i = 0; i < 0x100; ++i) image[at + i] = byte;
    return image;
}

inline std::vector<uint8_t> inverted(std::vector<uint8_t> image) {
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(~byte);
    return image;
}

inline void settle(std::vector<uint8_t>* image) {
    (*image)[0x3FEB] = 0;
    uint32_t sum = 0;
    for (const uint8_t byte : *image) sum += byte;
    (*image)[0x3FEB] = static_cast<uint8_t>(0x01 - sum);
}

// A second made-up tune: R3361 with code and maps of its own.
inline std::vector<uint8_t> otherMadeUpTune() {
    std::vector<uint8_t> image = madeUpImage();
    for (uint32_t i = 0; i < 0x3FE0; ++i) image[i] = static_cast<uint8_t>(image[i] * 5 + 0x11);
    image[0x3FE9] = 0x33;
    image[0x3FEA] = 0x61;
    settle(&image);
    return image;
}

// The two made-up tunes as a catalogue: "R3652" (madeUpImage) and "R3361".
inline std::unique_ptr<image::OwnedCatalogue> madeUpCatalogue() {
    return std::make_unique<image::OwnedCatalogue>(std::vector<image::OwnedCatalogue::Entry>{
        {"R3652", "Made-up Tourer", "NAS", madeUpImage()},
        {"R3361", "Made-up Estate", "", otherMadeUpTune()},
    });
}

}  // namespace cuxsum::test
