// recognition.cpp: an image recognised by the catalogue: the nearest factory tune, the regions
// that differ from it, and the bad reads that only a known tune shows.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cuxsum/image/catalogue.h"

namespace cuxsum::image {
namespace {

constexpr uint32_t kRomSize = 0x4000;
constexpr uint32_t kBlock = 0x100;
constexpr int kAddressLines = 14;  // A0..A13 address the 16 KiB image

// Without branches, so that the compiler takes many bytes at a time.
bool isBlank(const uint8_t* bytes, size_t length) {
    uint8_t any = 0, every = 0xFF;
    for (size_t i = 0; i < length; ++i) {
        any = static_cast<uint8_t>(any | bytes[i]);
        every = static_cast<uint8_t>(every & bytes[i]);
    }
    return any == 0x00 || every == 0xFF;
}

int bitCount(uint32_t value) {
    int count = 0;
    for (; value != 0; value &= value - 1) ++count;
    return count;
}

// The image a read with the address fault `map` came from: a swap or an inversion is its own
// inverse, so the byte the chip holds at x was read at map(x).
template <typename Map>
bool rebuildsTune(const uint8_t* read, const CatalogueTune& tune, Map map) {
    uint8_t rom[kRomSize];
    for (uint32_t x = 0; x < kRomSize; ++x) rom[x] = read[map(x)];
    for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
        if (catalogueRegionHash(rom, i) != tune.regionHashes[i]) return false;
    }
    return true;
}

void findAddressFault(const uint8_t* image, const CatalogueTune& tune, Recognition* r) {
    for (int a = 0; a < kAddressLines; ++a) {
        const uint32_t bit = 1u << a;
        if (rebuildsTune(image, tune, [bit](uint32_t x) { return x ^ bit; })) {
            r->invertedLine = bit;
            return;
        }
        for (int b = a + 1; b < kAddressLines; ++b) {
            const auto swap = [a, b](uint32_t x) {
                const uint32_t differ = ((x >> a) ^ (x >> b)) & 1u;
                return x ^ (differ << a | differ << b);
            };
            if (rebuildsTune(image, tune, swap)) {
                r->swappedLines = 1u << a | 1u << b;
                return;
            }
        }
    }
}

// A fault of one or two of the lines above A7 moves at least a quarter of the 54 whole blocks;
// a block or two of another tune that happen to match elsewhere are no such fault.
constexpr size_t kMovedBlocksAtLeast = 4;

// The tune's code blocks in other places: a fault of the address lines above A7 moves whole
// blocks. Blocks that are blank, or that the tune holds more than once, say nothing of a place.
uint32_t movedBlockLines(const uint64_t* hashes, const bool* blank, const CatalogueTune& tune) {
    uint32_t lines = 0;
    size_t moves = 0;
    for (size_t i = kFirstCodeRegion + 1; i + 1 < kFirstCodeRegion + kCodeRegions; ++i) {
        if (blank[i] || hashes[i] == tune.regionHashes[i]) continue;
        size_t found = 0, at = 0;
        for (size_t q = kFirstCodeRegion + 1; q + 1 < kFirstCodeRegion + kCodeRegions; ++q) {
            if (tune.regionHashes[q] == hashes[i]) {
                ++found;
                at = q;
            }
        }
        const uint32_t moved = catalogueRegion(i).offset ^ catalogueRegion(at).offset;
        if (found != 1 || bitCount(moved) > 2) continue;
        lines |= moved;
        ++moves;
    }
    return moves >= kMovedBlocksAtLeast ? lines : 0;
}

// The weights of the regions whose hashes match, added up, and each match marked in `known`
// (all ones). Two regions an instruction where SSE2 compares 32-bit halves.
uint64_t tuneScore(const uint64_t* hashes, const uint64_t* theirs, const uint64_t* weight,
                   uint64_t* known) {
    static_assert(kCatalogueRegionCount % 2 == 0, "regions are compared in pairs");
#if defined(__SSE2__)
    __m128i score = _mm_setzero_si128();
    for (size_t i = 0; i < kCatalogueRegionCount; i += 2) {
        const __m128i halves =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hashes + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(theirs + i)));
        const __m128i same = _mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1));
        score = _mm_add_epi64(
            score,
            _mm_and_si128(same, _mm_load_si128(reinterpret_cast<const __m128i*>(weight + i))));
        auto* marks = reinterpret_cast<__m128i*>(known + i);
        _mm_store_si128(marks, _mm_or_si128(_mm_load_si128(marks), same));
    }
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), score);
    return lanes[0] + lanes[1];
#else
    uint64_t score = 0;
    for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
        const uint64_t same = 0 - uint64_t{hashes[i] == theirs[i]};
        score += weight[i] & same;
        known[i] |= same;
    }
    return score;
#endif
}

// The hashes of each region all 0xFF and all 0x00 (a keyed one behind a key as blank), so that a
// region's blankness costs no pass of its own.
struct BlankHashes {
    uint64_t erased[kCatalogueRegionCount], zero[kCatalogueRegionCount];
    BlankHashes() {
        static uint8_t bytes[kRomSize];
        for (const uint8_t byte : {uint8_t{0xFF}, uint8_t{0x00}}) {
            std::memset(bytes, byte, sizeof bytes);
            for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
                (byte == 0xFF ? erased : zero)[i] = catalogueRegionHash(bytes, i);
            }
        }
    }
};

}  // namespace

Recognition recognise(const uint8_t* image, const Catalogue& catalogue) {
    return recognise(image, catalogue, byteTotal(image));
}

Recognition recognise(const uint8_t* image, const Catalogue& catalogue, uint32_t total) {
    static const BlankHashes kBlank;
    Recognition r;
    uint64_t hashes[kCatalogueRegionCount];
    bool blank[kCatalogueRegionCount];
    catalogueRegionHashes(image, hashes);
    for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
        blank[i] = hashes[i] == kBlank.erased[i] || hashes[i] == kBlank.zero[i];
    }
    // The nearest tune has the most code blocks in their places; among those, the most regions.
    // A batch of files spends more here than anywhere else in recognition, so a tune is one pass
    // without branches: a match adds 1 to the regions and, for a code block that is not blank,
    // 1 << 16 to the code blocks, and marks the region known to some tune.
    alignas(16) uint64_t weight[kCatalogueRegionCount], known[kCatalogueRegionCount] = {};
    for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
        weight[i] = 1u + (uint64_t{isCodeRegion(i) && !blank[i]} << 16);
    }
    uint64_t best = 0;
    for (size_t t = 0; t < catalogue.count; ++t) {
        const uint64_t score = tuneScore(hashes, catalogue.tunes[t].regionHashes, weight, known);
        // Regions count only once some code block is in its place.
        if (score >> 16 != 0 && score > best) {
            r.tune = static_cast<int>(t);
            best = score;
        }
    }
    for (size_t i = kFirstCodeRegion; i < kFirstCodeRegion + kCodeRegions; ++i) {
        if (blank[i]) continue;
        ++r.codeBlocks;
        r.unmatchedCodeBlocks += known[i] == 0;
    }
    if (r.tune >= 0) {
        const CatalogueTune& tune = catalogue.tunes[r.tune];
        r.nearest = &tune;
        r.nearestName = tuneDescription(tune);
        // A keyed region's hash says nothing of its own bytes once the key block is not the
        // tune's: then it is left unsaid rather than named for a change that may not be there.
        const bool keyIntact =
            hashes[kCatalogueKeyRegion] == tune.regionHashes[kCatalogueKeyRegion];
        for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
            if (catalogueRegion(i).keyed && !keyIntact) continue;
            if (hashes[i] != tune.regionHashes[i]) r.changedRegions.push_back(i);
        }
        // Every region alike: the whole image's hash, asked only now, settles it.
        if (r.changedRegions.empty()) {
            r.unmodified = sha256Hex(ByteView(image, kRomSize)) == tune.sha256;
            if (r.unmodified) return r;
        }
        for (uint32_t at = 0; at < kRomSize; at += kBlock) {
            if (!isBlank(image + at, kBlock)) continue;
            for (const size_t i : r.changedRegions) {
                const CatalogueRegion region = catalogueRegion(i);
                if (region.offset < at + kBlock && at < region.offset + region.length) {
                    r.erasedBlocks.push_back(at);
                    break;
                }
            }
        }
        r.movedBlockLines = movedBlockLines(hashes, blank, tune);
    }
    // A tuner's edit changes bytes; a fault of the address lines only moves them. An edit that
    // moves a few values around keeps the bytes too, so the fault is claimed only when a single
    // swap or inversion of the lines gives the tune back, or the code itself moved.
    uint64_t moments = 0;
    bool momentsKnown = false;
    for (size_t t = 0; t < catalogue.count; ++t) {
        const CatalogueTune& tune = catalogue.tunes[t];
        if (tune.byteTotal != total) continue;
        if (!momentsKnown) moments = byteMomentsHash(image);
        momentsKnown = true;
        if (tune.momentsHash != moments) continue;
        Recognition found;
        findAddressFault(image, tune, &found);
        size_t codeChanged = 0;
        for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
            codeChanged += isCodeRegion(i) && hashes[i] != tune.regionHashes[i];
        }
        if (found.invertedLine == 0 && found.swappedLines == 0 && codeChanged < 2) continue;
        r.bytesElsewhere = true;
        r.bytesOfTune = static_cast<int>(t);
        r.bytesOfName = tuneDescription(tune);
        r.invertedLine = found.invertedLine;
        r.swappedLines = found.swappedLines;
        break;
    }
    return r;
}

}  // namespace cuxsum::image
