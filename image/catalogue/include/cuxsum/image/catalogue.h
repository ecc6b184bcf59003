// catalogue.h: the factory firmware by hash, and an image recognised by it: which factory tune it
// is, which of its regions were changed, and the bad reads that only a known tune shows (blocks
// erased where the tune has code or maps, its bytes in other places).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- The regions an image is hashed in

struct CatalogueRegion {
    uint32_t offset;  // in the 16 KiB image
    uint32_t length;
    bool keyed = false;  // hashed behind the key block's bytes (see below)
};

// The data area by what it holds, the program code in 256-byte blocks (aligned, so that a fault
// of an address line above A7 moves whole blocks), and the tail by its facts. H: the places of
// the maps, the RPM axis and the tail (see the map layout); the code's start at 0x0840 is where
// the RPM axis ends.
inline constexpr uint32_t kCodeStart = 0x0840;
inline constexpr uint32_t kCodeEnd = 0x3FE0;  // the tail's first byte
inline constexpr uint32_t kCodeBlock = 0x100;
inline constexpr size_t kFirstCodeRegion = 9;
inline constexpr size_t kCodeRegions = 56;  // 0x0840..0x08FF, 54 whole blocks, 0x3F00..0x3FDF
inline constexpr size_t kCatalogueRegionCount = kFirstCodeRegion + kCodeRegions + 5;

// The tail's facts are few bytes, most of them the same in every tune: a hash of one of them
// alone is its bytes to anyone who tries the few values they can take (the fixer's 256, the CRC
// word's 65,536, the vectors' handful of handler addresses). So each is hashed behind the bytes
// of one code block, XXH64(block || region), which nobody without the ROM can try. The block is
// 0x0D00..0x0DFF: of the whole code blocks it is code in every rebuilt tune, with no 0xFF byte in
// any of them, at least 97 distinct byte values and 6.19 bits a byte of entropy in each; the
// catalogue hashes it on its own too, so recognition knows whether the key is the tune's.
inline constexpr size_t kCatalogueKeyRegion = kFirstCodeRegion + 5;
inline constexpr uint32_t kCatalogueKeyOffset = 0x0D00;

constexpr CatalogueRegion catalogueRegion(size_t index) {
    constexpr uint32_t kMaps1To5 = 0x0267, kMapBlock = 0x112;
    if (index == 0) return {0x0000, 0x83};  // fuel map 0: cells, multiplier, ADC mux byte
    if (index == 1) return {0x0083, kMaps1To5 - 0x0083};  // the fixed values before map 1
    if (index <= 6) return {kMaps1To5 + static_cast<uint32_t>(index - 2) * kMapBlock, kMapBlock};
    if (index == 7) return {0x07C1, 0x0800 - 0x07C1};      // map lock, lamp delay, set-up values
    if (index == 8) return {0x0800, kCodeStart - 0x0800};  // the RPM axis
    if (index < kFirstCodeRegion + kCodeRegions) {
        const size_t block = index - kFirstCodeRegion;
        if (block == 0) return {kCodeStart, 0x0900 - kCodeStart};
        const uint32_t start = 0x0800 + static_cast<uint32_t>(block) * kCodeBlock;
        return {start, block + 1 == kCodeRegions ? kCodeEnd - start : kCodeBlock};
    }
    constexpr CatalogueRegion kTail[] = {{0x3FE0, 9, true},
                                         {0x3FE9, 2, true},
                                         {0x3FEB, 1, true},
                                         {0x3FEC, 2, true},
                                         {0x3FEE, 18, true}};
    return kTail[index - kFirstCodeRegion - kCodeRegions];
}

// The key is a whole code block of its own, hashed on its own too.
constexpr bool keyFits() {
    const CatalogueRegion key = catalogueRegion(kCatalogueKeyRegion);
    return key.offset == kCatalogueKeyOffset && key.length == kCodeBlock && !key.keyed;
}
static_assert(keyFits(), "the key block is a whole code block of its own");

// Whether a table of regions is this layout: a catalogue made over another does not compile.
template <size_t N>
constexpr bool sameRegions(const CatalogueRegion (&regions)[N]) {
    if (N != kCatalogueRegionCount) return false;
    for (size_t i = 0; i < N; ++i) {
        const CatalogueRegion expected = catalogueRegion(i);
        if (regions[i].offset != expected.offset || regions[i].length != expected.length ||
            regions[i].keyed != expected.keyed) {
            return false;
        }
    }
    return true;
}

inline bool isCodeRegion(size_t index) {
    return index >= kFirstCodeRegion && index < kFirstCodeRegion + kCodeRegions;
}

// "fuel map 2", "the fixed values at 0x0083..0x0266", "program code 0x1200..0x12FF", "the fixer".
std::string catalogueRegionName(size_t index);

// ---- Hashes

// XXH64 with seed 0: the region hash, fast and wide enough that two regions never match by
// accident.
uint64_t regionHash(const uint8_t* bytes, size_t length);
// The catalogue's hash of region `index` of the 16 KiB image: regionHash of its bytes, or of the
// key block's bytes and then its own for a keyed region.
uint64_t catalogueRegionHash(const uint8_t* image, size_t index);
// The same for every region at once, into hashes[0..kCatalogueRegionCount).
void catalogueRegionHashes(const uint8_t* image, uint64_t* hashes);
// The SHA-256 of bytes, as 64 lowercase hex digits.
std::string sha256Hex(ByteView bytes);
// A hash of an image's bytes as a multiset (the sums of b, b^2, b^3 and b^4 modulo 2^32): a read
// whose address lines are swapped or inverted holds the same bytes in other places.
uint64_t byteMomentsHash(const uint8_t* image);
// The first of those sums, whole: the cheap question before the hash is worth its time.
uint32_t byteTotal(const uint8_t* image);
// Every byte added up, modulo 2^32: the one sum behind the image's sum, its total and a file's.
uint32_t bytesAdded(const uint8_t* bytes, size_t length);

// ---- The catalogue

struct CatalogueTune {
    const char* name;        // as the disassembly names it: "R3652", "R2967_5B"
    const char* tuneNumber;  // "R2967": what its tail holds
    uint16_t ident;
    const char* vehicle;  // in the disassembly's words: "94 RRC/Disco 3.9"; may be ""
    const char* market;   // "NAS", "UK", or "" when the disassembly does not say
    const char* sha256;   // of the whole 16 KiB image
    uint32_t byteTotal;   // all its bytes added up, not modulo anything
    uint64_t momentsHash;
    const uint64_t* regionHashes;  // kCatalogueRegionCount of them, in the layout's order
};

struct Catalogue {
    const CatalogueTune* tunes = nullptr;
    size_t count = 0;
};

// The factory tunes that the public firmware disassembly rebuilds exactly
// (scripts/make-catalogue.py writes them).
Catalogue factoryCatalogue();

// A catalogue made from images in memory, for images of one's own and for tests: it owns what
// its tunes point to.
class OwnedCatalogue {
  public:
    struct Entry {
        std::string name, vehicle, market;
        std::vector<uint8_t> image;  // 16 KiB
    };
    explicit OwnedCatalogue(std::vector<Entry> entries);
    OwnedCatalogue(const OwnedCatalogue&) = delete;
    OwnedCatalogue& operator=(const OwnedCatalogue&) = delete;
    Catalogue catalogue() const { return {tunes_.data(), tunes_.size()}; }

  private:
    struct Strings {
        std::string name, tuneNumber, vehicle, market, sha256;
    };
    std::vector<Strings> strings_;
    std::vector<std::vector<uint64_t>> hashes_;
    std::vector<CatalogueTune> tunes_;
};

// ---- An image recognised

struct Recognition {
    int tune = -1;  // the nearest catalogue tune (most code blocks in place), -1: none
    const CatalogueTune* nearest = nullptr;  // that tune, in the catalogue recognised by
    std::string nearestName;                 // its tuneDescription, "" when none
    bool unmodified = false;                 // byte for byte that tune
    // The regions that differ from it. A keyed region is known only while the key block is the
    // tune's: with the key changed it goes unsaid, whatever its own bytes hold.
    std::vector<size_t> changedRegions;
    size_t codeBlocks = 0;           // code blocks that are not blank (all 0xFF or 0x00)
    size_t unmatchedCodeBlocks = 0;  // of them, those no catalogue tune has in that place
    // Bad reads the tune shows: 256-byte blocks all 0xFF or all 0x00 (their offsets) where it has
    // something else, and its code blocks found in other places, as the address lines whose
    // fault would move them there (bit n: An).
    std::vector<uint32_t> erasedBlocks;
    uint32_t movedBlockLines = 0;
    // The tune's bytes all there, in other places: the address lines found swapped (two bits) or
    // inverted (one bit), 0 when no single such fault gives the tune back.
    bool bytesElsewhere = false;
    int bytesOfTune = -1;     // the tune whose bytes they are
    std::string bytesOfName;  // and its tuneDescription
    uint32_t swappedLines = 0;
    uint32_t invertedLine = 0;
    bool readFault() const {
        return !erasedBlocks.empty() || movedBlockLines != 0 || bytesElsewhere;
    }
};

// The 16 KiB image at `image` recognised by the catalogue; `total` is byteTotal(image), for a
// caller that has it already.
Recognition recognise(const uint8_t* image, const Catalogue& catalogue);
Recognition recognise(const uint8_t* image, const Catalogue& catalogue, uint32_t total);

// What the catalogue says of an image, for a person: "factory R3652 (Cold weather upgrade, NAS),
// unmodified"; "R3652 (...), changed: fuel map 2, the fixer"; "the program code matches no
// factory firmware in 40 of 40 blocks", with the nearest tune when there is one.
std::string recognitionText(const Recognition& recognition);
// The names of the regions that differ from the nearest tune.
std::vector<std::string> changedRegionNames(const Recognition& recognition);

// "R3652 (Cold weather upgrade, NAS)": a tune named with what the disassembly says of it.
std::string tuneDescription(const CatalogueTune& tune);

// "A12 and A13", "A3": address lines by their bits.
std::string addressLinesText(uint32_t lines);

}  // namespace cuxsum::image
