// sample_rom.h: a 16 KiB image in the sample's shape, made by code: made-up data, tune R3652,
// ident 07FF (the sample's bytes 0x07 0xFF), the reset vector 0xC000 and a wrong fixer of 0x00.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cuxsum::test {

inline std::vector<uint8_t> sampleRom() {
    std::vector<uint8_t> rom(0x4000, 0xFF);
    for (size_t i = 0; i < 0x3000; ++i) rom[i] = static_cast<uint8_t>(i * 13 + 5);
    rom[0x3FE9] = 0x36;
    rom[0x3FEA] = 0x52;
    rom[0x3FEB] = 0x00;
    rom[0x3FEC] = 0x07;
    rom[0x3FFE] = 0xC0;
    rom[0x3FFF] = 0x00;
    return rom;
}

}  // namespace cuxsum::test
