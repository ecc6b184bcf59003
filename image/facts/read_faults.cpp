// read_faults.cpp: the signs of a bad read that need no catalogue: an address line stuck (each
// byte repeats the one with that line flipped), vectors outside the ROM, and an inverted read.
#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

constexpr int kAddressLines = 14;  // A0..A13 address the 16 KiB image
constexpr uint32_t kInterruptVectors = 8;

bool repeatsAcross(const uint8_t* image, uint32_t bit) {
    for (uint32_t x = 0; x < kRomSize; ++x) {
        if ((x & bit) == 0 && image[x] != image[x | bit]) return false;
    }
    return true;
}

uint16_t wordAt(const uint8_t* image, uint32_t at, uint8_t flip) {
    return static_cast<uint16_t>((image[at] ^ flip) << 8 | (image[at + 1] ^ flip));
}

}  // namespace

void findReadFaults(const uint8_t* image, RomFacts* facts) {
    // A stuck line makes the two bytes it tells apart one byte; real code and maps never repeat
    // so across the whole image.
    for (int line = 0; line < kAddressLines; ++line) {
        if (repeatsAcross(image, 1u << line)) facts->stuckAddressLines |= 1u << line;
    }
    for (uint32_t i = 0; i < kInterruptVectors; ++i) {
        facts->interruptVectors[i] = wordAt(image, kVectorsOffset + 2u * i, 0);
        if (facts->interruptVectors[i] < kControllerBase) {
            facts->vectorsOutside = static_cast<uint16_t>(facts->vectorsOutside | 1u << i);
        }
    }
    // Inverted: the straight read cannot be an image, its complement can, all nine vectors in
    // the ROM and its tune number BCD.
    if (facts->resetVectorInRom && facts->tuneIsBcd) return;
    for (uint32_t at = kVectorsOffset; at < kRomSize; at += 2) {
        if (wordAt(image, at, 0xFF) < kControllerBase) return;
    }
    const std::string tune = tuneNumberText(static_cast<uint8_t>(~image[kTuneNumberOffset]),
                                            static_cast<uint8_t>(~image[kTuneNumberOffset + 1]));
    if (tune.empty()) return;
    facts->inverted = true;
    facts->invertedTuneNumber = tune;
    facts->invertedResetVector = wordAt(image, kResetVectorOffset, 0xFF);
    facts->vectorsOutside = 0;  // the inversion explains them
}

}  // namespace cuxsum::image
