// made_up_image.h: a 16 KiB image in the layout of tunes from R2666 on, made by code (no byte of
// a real ROM), with an RPM axis whose RPMs come out exact, and the chips made from it.
#pragma once

#include <cstdint>
#include <vector>

namespace cuxsum::test {

// The axis's RPMs, high to low; 7,500,000 divides by each, so period and RPM convert exactly.
inline constexpr uint32_t kMadeUpRpms[16] = {6000, 5000, 4000, 3750, 3000, 2500, 2400, 2000,
                                             1500, 1250, 1200, 1000, 800,  600,  400,  200};

inline void putWord(std::vector<uint8_t>* image, uint32_t at, uint32_t value) {
    (*image)[at] = static_cast<uint8_t>(value >> 8);
    (*image)[at + 1] = static_cast<uint8_t>(value);
}

inline std::vector<uint8_t> madeUpImage() {
    std::vector<uint8_t> image(0x4000);
    for (uint32_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 37 + (i >> 7) + 0x40);
    }
    const uint32_t mapStarts[6] = {0x0000, 0x0267, 0x0379, 0x048B, 0x059D, 0x06AF};
    for (int map = 0; map < 6; ++map) {
        const uint32_t start = mapStarts[map];
        for (uint32_t cell = 0; cell < 128; ++cell) {
            image[start + cell] = static_cast<uint8_t>(0x40 + (cell * 3 + map * 11) % 0x60);
        }
        putWord(&image, start + 0x80, 0x1E00 + static_cast<uint32_t>(map) * 0x100);  // multiplier
        if (map == 0) continue;
        image[start + 0x10A] = static_cast<uint8_t>(0x50 + map);  // row scaler
        image[start + 0x10B] = 0x10;                              // RPM margin
        putWord(&image, start + 0x10C, 1500);                     // rev limit: 5000 RPM
    }
    image[0x023F] = 0x80;  // never the early layout's tell-tale, whatever the pattern put there
    for (uint32_t column = 0; column < 16; ++column) {
        putWord(&image, 0x0800 + column * 4, 7500000 / kMadeUpRpms[column]);
        image[0x0802 + column * 4] = static_cast<uint8_t>(column);
        image[0x0803 + column * 4] = static_cast<uint8_t>(0x80 + column);
    }
    putWord(&image, 0x0176, 600);  // base idle
    image[0x07C1] = 0x00;          // the tune resistor chooses
    putWord(&image, 0x3FE0, 0x1234);
    image[0x3FE9] = 0x36;  // R3652
    image[0x3FEA] = 0x52;
    putWord(&image, 0x3FEC, 0x1A17);
    for (uint32_t i = 0; i < 8; ++i) putWord(&image, 0x3FEE + 2 * i, 0xC900 + 0x10 * i);
    putWord(&image, 0x3FFE, 0xC861);
    uint32_t sum = 0;
    image[0x3FEB] = 0;
    for (uint8_t byte : image) sum += byte;
    image[0x3FEB] = static_cast<uint8_t>(0x01 - sum);
    return image;
}

// The image twice, as a bin-stacked 27C256.
inline std::vector<uint8_t> stackedChip(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> chip(image);
    chip.insert(chip.end(), image.begin(), image.end());
    return chip;
}

}  // namespace cuxsum::test
