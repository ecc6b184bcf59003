// rom_facts.cpp: the facts of one 16 KiB image: its sum and tail, and the signs that the read is
// no image at all (blank) or not in order (byte pairs swapped, or the whole a byte off).
#include "cuxsum/image/facts.h"
#include "cuxsum/image/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cuxsum::image {
namespace {

// The tail read straight, as a programmer that swapped each pair of bytes would have written it
// (pairs start at even offsets, so byte 2k and byte 2k+1 trade places), or as a read that began
// a byte early (`shift` +1: the image's byte i is at i + 1) or late (-1).
struct Tail {
    ByteView bytes;
    uint32_t offset;
    bool swapped;
    int shift;
    bool has(uint32_t i) const {
        const int64_t at = int64_t{i} + shift;
        return at >= 0 && at < int64_t{kRomSize};
    }
    uint8_t at(uint32_t i) const {
        const int64_t place = swapped ? int64_t{i ^ 1u} : int64_t{i} + shift;
        return bytes[offset + static_cast<uint32_t>(place)];
    }
    uint16_t word(uint32_t i) const { return static_cast<uint16_t>(at(i) << 8 | at(i + 1)); }
    // The vectors this reading holds whole, and how many of them point into the ROM.
    int vectors() const {
        int count = 0;
        for (uint32_t i = kVectorsOffset; i < kRomSize; i += 2) count += has(i) && has(i + 1);
        return count;
    }
    int vectorsInRom() const {
        int count = 0;
        for (uint32_t i = kVectorsOffset; i < kRomSize; i += 2) {
            count += has(i) && has(i + 1) && word(i) >= kControllerBase;
        }
        return count;
    }
    std::string tune() const {
        if (!has(kTuneNumberOffset) || !has(kTuneNumberOffset + 1)) return "";
        return tuneNumberText(at(kTuneNumberOffset), at(kTuneNumberOffset + 1));
    }
};

// The bytes of an image added up, and the bits set in any of them and in every one.
struct ByteSpread {
    uint32_t total = 0;
    uint8_t anyBit = 0, everyBit = 0xFF;
};

// One pass for all three: a batch of files is mostly loops like this one.
ByteSpread byteSpread(const uint8_t* rom) {
    ByteSpread spread;
#if defined(__SSE2__)
    // Sixteen bytes an instruction for each: psadbw adds each half of a vector into a 64-bit
    // lane.
    __m128i sums = _mm_setzero_si128(), any = _mm_setzero_si128();
    __m128i every = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t at = 0; at < kRomSize; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rom + at));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
        any = _mm_or_si128(any, x);
        every = _mm_and_si128(every, x);
    }
    spread.total = static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    alignas(16) uint8_t anyBytes[16], everyBytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(anyBytes), any);
    _mm_store_si128(reinterpret_cast<__m128i*>(everyBytes), every);
    for (int i = 0; i < 16; ++i) {
        spread.anyBit = static_cast<uint8_t>(spread.anyBit | anyBytes[i]);
        spread.everyBit = static_cast<uint8_t>(spread.everyBit & everyBytes[i]);
    }
#else
    // Without branches, so that the compiler takes many bytes an instruction.
    for (uint32_t i = 0; i < kRomSize; ++i) {
        spread.anyBit = static_cast<uint8_t>(spread.anyBit | rom[i]);
        spread.everyBit = static_cast<uint8_t>(spread.everyBit & rom[i]);
    }
    spread.total = bytesAdded(rom, kRomSize);
#endif
    return spread;
}

}  // namespace

RomFacts romFacts(ByteView bytes, uint32_t offset) {
    return romFacts(bytes, offset, factoryCatalogue());
}

RomFacts romFacts(ByteView bytes, uint32_t offset, const Catalogue& catalogue) {
    RomFacts facts;
    facts.offset = offset;
    const uint8_t* rom = bytes.data() + offset;
    const ByteSpread spread = byteSpread(rom);
    const uint8_t anyBit = spread.anyBit, everyBit = spread.everyBit;
    facts.total = spread.total;
    const auto total = static_cast<uint8_t>(facts.total);
    const bool allErased = everyBit == kBlankByte, allZero = anyBit == 0x00;
    facts.sum = total;
    facts.blank = allErased || allZero;
    facts.blankByte = allErased ? kBlankByte : 0x00;

    const Tail straight{bytes, offset, false, 0};
    facts.fixer = straight.at(kFixerOffset);
    facts.tune[0] = straight.at(kTuneNumberOffset);
    facts.tune[1] = straight.at(kTuneNumberOffset + 1);
    facts.tuneNumber = straight.tune();
    facts.tuneIsBcd = !facts.tuneNumber.empty();
    facts.ident = straight.word(kIdentOffset);
    facts.resetVector = straight.word(kResetVectorOffset);
    facts.resetVectorInRom = facts.resetVector >= kControllerBase;
    if (facts.blank) return facts;
    facts.bitsAlwaysZero = static_cast<uint8_t>(~anyBit);
    facts.bitsAlwaysOne = everyBit;
    facts.recognition = recognise(rom, catalogue, facts.total);
    findReadFaults(rom, &facts);
    if (facts.inverted || (facts.resetVectorInRom && facts.tuneIsBcd)) return facts;

    // A swapped read keeps its sum, so only the tail tells: straight, the reset vector leaves
    // the ROM; swapped back, it and more vectors point into it and the tune number is BCD.
    const Tail swapped{bytes, offset, true, 0};
    facts.swappedResetVector = swapped.word(kResetVectorOffset);
    facts.swappedTuneNumber = swapped.tune();
    facts.looksSwapped = !facts.resetVectorInRom && facts.swappedResetVector >= kControllerBase &&
                         !facts.swappedTuneNumber.empty() &&
                         swapped.vectorsInRom() > straight.vectorsInRom();
    if (facts.looksSwapped) {
        facts.vectorsOutside = 0;  // the swap explains them
        return facts;
    }
    // A read a byte off puts every fact of the tail a byte away: read from there, the tune
    // number is BCD and every vector it holds whole points into the ROM. At the tail alone a
    // read a byte off can look like a swapped one; the swap, the known mistake, is asked first.
    for (const int shift : {-1, 1}) {
        const Tail moved{bytes, offset, false, shift};
        if (!moved.tune().empty() && moved.vectorsInRom() == moved.vectors() &&
            moved.at(kResetVectorOffset) >= kControllerBase >> 8) {
            facts.shift = shift;
            facts.shiftedTuneNumber = moved.tune();
            facts.vectorsOutside = 0;
            break;
        }
    }
    return facts;
}

}  // namespace cuxsum::image
