// catalogue_test.cpp: the catalogue room: its hashes against known answers, its layout, and
// images recognised by a catalogue of made-up tunes: named, their changed regions named, and the
// bad reads only a known tune shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cuxsum/image/catalogue.h"
#include "support/bad_reads.h"
#include "support/made_up_image.h"
#include "support/sample_rom.h"

namespace {

namespace image = cuxsum::image;
namespace test = cuxsum::test;

// Checks how images are hashed, divided into regions and matched against a catalogue of tunes. The
// first tests pin the two hashes, the order of the regions and the keyed hash. The Recognise tests
// then edit a made-up tune, pass its bytes and a catalogue to recognise, and read the nearest
// tune, the changed regions or the signs of a bad read from the result. Helpers that end with
// settle also bring the fixer up to date, so it can join the expected changes, while byteChanged
// does not. pattern gives the hash tests fixed input: i * 7 + 3 modulo 256, repeating after 256
// bytes.
std::vector<uint8_t> pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(CatalogueHashes, GiveTheKnownAnswers) {
    struct Case {
        size_t length;  // of pattern(), or "abc" when 3
        uint64_t xxh64;
    };
    // XXH64 with seed 0 over each path of the algorithm: the tail alone, the four lanes.
    const Case cases[] = {{0, 0xEF46DB3751D8E999},   {3, 0x44BC2CF5AD770999},
                          {5, 0xC7608EFDDB7051FE},   {31, 0xA2AA5F33CC4A6119},
                          {100, 0xA61F8D4C170FE531}, {256, 0x00CFC5207DD8E201}};
    // Lengths below 32 take the tail steps alone: 31 is three 8-byte words, one 4-byte word and
    // three single bytes. 100 runs the four lanes over three 32-byte stripes and leaves 4 bytes;
    // 256 leaves none. Length 0 hands over the data() of an empty vector, which may be null.
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes =
            c.length == 3 ? std::vector<uint8_t>{'a', 'b', 'c'} : pattern(c.length);
        EXPECT_EQ(image::regionHash(bytes.data(), bytes.size()), c.xxh64) << c.length;
    }
    struct Sha {
        std::vector<uint8_t> bytes;
        const char* hex;
    };
    // 64 bytes fill one SHA-256 block, so the padding needs a second. 119 is 64 + 55, the longest
    // tail that still fits the 0x80 byte and the 8-byte length into its own block. 16384 is the
    // size of an image.
    const Sha shas[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {{'a', 'b', 'c'}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {pattern(64), "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {pattern(119), "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {pattern(16384), "ab571d12466f75ae481bdbbbfec70a0c53bf78e2849862addfa9a049d8f6fbc0"},
    };
    for (const Sha& c : shas) {
        EXPECT_EQ(image::sha256Hex(cuxsum::ByteView(c.bytes)), c.hex) << c.bytes.size();
    }
}

TEST(CatalogueLayout, CoversTheImageInOrderWithNothingTwice) {
    // Where the region before ended. Each region has to start exactly there, which rules out gaps
    // and overlaps at once, and the final value has to be the image's size.
    uint32_t next = 0;
    for (size_t i = 0; i < image::kCatalogueRegionCount; ++i) {
        const image::CatalogueRegion region = image::catalogueRegion(i);
        EXPECT_EQ(region.offset, next) << image::catalogueRegionName(i);
        // Only the tail's few bytes are keyed; the key is a code block hashed on its own.
        EXPECT_EQ(region.keyed, region.offset >= image::kCodeEnd) << image::catalogueRegionName(i);
        // An empty region would pass the offset check, since it leaves next where it was.
        EXPECT_GT(region.length, 0u) << i;
        next = region.offset + region.length;
        if (image::isCodeRegion(i) && region.length == image::kCodeBlock) {
            EXPECT_EQ(region.offset % image::kCodeBlock, 0u) << image::catalogueRegionName(i);
        }
    }
    EXPECT_EQ(next, 0x4000u);
    EXPECT_EQ(image::catalogueRegionName(4), "fuel map 3");
    // The last five regions are the tail, and the next test reaches them by counting back from the
    // end, so a region appended after them would shift those indexes.
    EXPECT_EQ(image::catalogueRegionName(image::kCatalogueRegionCount - 5), "the CRC word");
    EXPECT_EQ(image::catalogueRegionName(image::kCatalogueRegionCount - 4), "the tune number");
    EXPECT_EQ(image::catalogueRegionName(image::kCatalogueRegionCount - 3), "the fixer");
    EXPECT_EQ(image::catalogueRegionName(image::kCatalogueRegionCount - 2), "the ident");
    EXPECT_EQ(image::catalogueRegionName(image::kCatalogueKeyRegion),
              "program code 0x0D00..0x0DFF");
}

TEST(CatalogueHashes, HashAKeyedRegionBehindTheKeyBlock) {
    // A keyed region's hash is XXH64(key block || region): it follows a change of either, and is
    // not the hash of the region's bytes alone.
    const std::vector<uint8_t> tune = test::madeUpImage();
    struct Case {
        const char* name;
        size_t index;
    };
    const Case cases[] = {
        {"the CRC word", image::kCatalogueRegionCount - 5},
        {"the tune number", image::kCatalogueRegionCount - 4},
        {"the fixer", image::kCatalogueRegionCount - 3},
        {"the ident", image::kCatalogueRegionCount - 2},
        {"the vectors", image::kCatalogueRegionCount - 1},
        {"a code block", image::kFirstCodeRegion + 20},
    };
    for (const Case& c : cases) {
        const image::CatalogueRegion region = image::catalogueRegion(c.index);
        std::vector<uint8_t> expected;
        if (region.keyed) {
            // The key is one whole code block and goes in front of the region's bytes. For a
            // region without a key, expected is still empty after this step and ends up as the
            // region alone.
            expected.assign(tune.begin() + image::kCatalogueKeyOffset,
                            tune.begin() + image::kCatalogueKeyOffset + image::kCodeBlock);
        }
        expected.insert(expected.end(), tune.begin() + region.offset,
                        tune.begin() + region.offset + region.length);
        const uint64_t hash = image::catalogueRegionHash(tune.data(), c.index);
        EXPECT_EQ(hash, image::regionHash(expected.data(), expected.size())) << c.name;
        EXPECT_EQ(hash == image::regionHash(tune.data() + region.offset, region.length),
                  !region.keyed)
            << c.name;
        // Flips one bit of the key block and leaves the region itself alone. The code block among
        // the cases has to be a different one from the key block, or its hash would change here
        // too.
        std::vector<uint8_t> otherKey = tune;
        otherKey[image::kCatalogueKeyOffset + 0x42] ^= 0x08;
        EXPECT_EQ(image::catalogueRegionHash(otherKey.data(), c.index) != hash, region.keyed)
            << c.name;
    }
}

TEST(FactoryCatalogue, NamesEveryTuneOnceWithItsHashes) {
    const image::Catalogue catalogue = image::factoryCatalogue();
    ASSERT_GT(catalogue.count, 0u);
    for (size_t t = 0; t < catalogue.count; ++t) {
        const image::CatalogueTune& tune = catalogue.tunes[t];
        EXPECT_EQ(std::string(tune.sha256).size(), 64u) << tune.name;
        // rfind from position 0 is a prefix test, so a name may carry more after its tune number.
        EXPECT_EQ(std::string(tune.name).rfind(tune.tuneNumber, 0), 0u) << tune.name;
        // Looking back at the earlier tunes alone compares each pair once.
        for (size_t u = 0; u < t; ++u) {
            EXPECT_STRNE(catalogue.tunes[u].sha256, tune.sha256) << tune.name;
        }
    }
}

// An edit of a tuner: one cell of fuel map 2 changed, and the fixer made right again.
std::vector<uint8_t> oneCellChanged() {
    std::vector<uint8_t> edited = test::madeUpImage();
    // Cell 0x25 is 2 * 16 + 5: row 2, column 5 of the map that starts at 0x0379. Flipping bit 4
    // moves the sum by 16, so settle has to alter the fixer, and the recognition is expected to
    // name both regions.
    edited[0x0379 + 0x25] ^= 0x10;
    test::settle(&edited);
    return edited;
}

std::vector<uint8_t> codeBlockChanged() {
    std::vector<uint8_t> edited = test::madeUpImage();
    // Fills one whole aligned block with the low byte of its addresses, 0x00 to 0xFF. Staying
    // inside 0x2000..0x20FF keeps the count at a single unmatched block.
    for (uint32_t i = 0x2000; i < 0x2100; ++i) edited[i] = static_cast<uint8_t>(i);
    test::settle(&edited);
    return edited;
}

// One byte of an image changed, and nothing else: the fixer's neighbours are regions of their own.
std::vector<uint8_t> byteChanged(std::vector<uint8_t> image, uint32_t at) {
    // No settle follows, so the fixer changes only when at is its own address.
    image[at] ^= 0x21;
    return image;
}

TEST(Recognise, NamesTheTuneAndWhatChanged) {
    const auto catalogue = test::madeUpCatalogue();
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* text;
    };
    // With one strange code block the text still names the nearest tune and what changed. With all
    // 40 of the sample's blocks unknown it stops at the count and names no tune.
    const Case cases[] = {
        {"the tune itself", test::madeUpImage(), "factory R3652 (Made-up Tourer, NAS), unmodified"},
        {"the other tune", test::otherMadeUpTune(), "factory R3361 (Made-up Estate), unmodified"},
        {"one map cell changed", oneCellChanged(),
         "R3652 (Made-up Tourer, NAS), changed: fuel map 2, the fixer"},
        {"a code block of its own", codeBlockChanged(),
         "the program code matches no factory firmware in 1 of 56 blocks; the nearest is R3652 "
         "(Made-up Tourer, NAS), changed: program code 0x2000..0x20FF, the fixer"},
        {"the fixer alone", byteChanged(test::madeUpImage(), 0x3FEB),
         "R3652 (Made-up Tourer, NAS), changed: the fixer"},
        {"the other tune's fixer alone", byteChanged(test::otherMadeUpTune(), 0x3FEB),
         "R3361 (Made-up Estate), changed: the fixer"},
        {"the byte before the fixer", byteChanged(test::madeUpImage(), 0x3FEA),
         "R3652 (Made-up Tourer, NAS), changed: the tune number"},
        {"the byte after the fixer", byteChanged(test::madeUpImage(), 0x3FEC),
         "R3652 (Made-up Tourer, NAS), changed: the ident"},
        {"code of its own", test::sampleRom(),
         "the program code matches no factory firmware in 40 of 40 blocks"},
    };
    for (const Case& c : cases) {
        const image::Recognition r = image::recognise(c.image.data(), catalogue->catalogue());
        EXPECT_EQ(image::recognitionText(r), c.text) << c.name;
        EXPECT_FALSE(r.readFault()) << c.name;
    }
}

TEST(Recognise, TellsTunesThatDifferInTheirFixersAloneByTheWholeImage) {
    // Every region alike in both: the tune first in the catalogue is not taken for the other.
    const std::vector<uint8_t> first = test::madeUpImage(), second = byteChanged(first, 0x3FEB);
    const image::OwnedCatalogue catalogue({
        {"R3652", "Made-up Tourer", "NAS", first},
        {"R3652_B", "Made-up Tourer", "UK", second},
    });
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* text;
    };
    std::vector<uint8_t> neither = first;
    // 0x42 is not the 0x21 that made the second tune, so this fixer belongs to neither. The two
    // tunes then fit equally well, and the one listed first is expected.
    neither[0x3FEB] ^= 0x42;
    const Case cases[] = {
        {"the first", first, "factory R3652 (Made-up Tourer, NAS), unmodified"},
        {"the second", second, "factory R3652_B (Made-up Tourer, UK), unmodified"},
        {"a fixer of neither", neither, "R3652 (Made-up Tourer, NAS), changed: the fixer"},
    };
    for (const Case& c : cases) {
        const image::Recognition r = image::recognise(c.image.data(), catalogue.catalogue());
        EXPECT_EQ(image::recognitionText(r), c.text) << c.name;
        // An empty list of changes and unmodified have to go together, so an image that differs
        // from a tune in its fixer alone cannot pass for that tune.
        EXPECT_EQ(r.changedRegions.empty(), r.unmodified) << c.name;
    }
}

TEST(Recognise, TakesTheTuneWithMostCodeBlocksInPlaceThenMostRegions) {
    // The second tune is the first with fuel map 2 changed, the third with a code block changed.
    const std::vector<uint8_t> first = test::madeUpImage();
    const std::vector<uint8_t> mapChanged = oneCellChanged(), codeChanged = codeBlockChanged();
    const image::OwnedCatalogue catalogue({
        {"R3652", "Made-up Tourer", "NAS", first},
        {"R3652_M", "Made-up Tourer", "UK", mapChanged},
        {"R3652_C", "Made-up Tourer", "Canada", codeChanged},
    });
    std::vector<uint8_t> mapChangedAndCode = mapChanged;
    // Each byte of the block changes, so it matches no tune. The first two tunes then tie on code
    // blocks, the third also misses at 0x2000, and fuel map 2 decides for the second.
    for (uint32_t i = 0x3000; i < 0x3100; ++i) mapChangedAndCode[i] ^= 0x5A;
    test::settle(&mapChangedAndCode);
    std::vector<uint8_t> codeAndMaps = codeChanged;
    // Five maps of 0x112 bytes: 5 * 0x112 = 0x55A, so the loop runs from 0x0267 up to 0x07C0. The
    // code blocks stay those of the third tune.
    for (uint32_t i = 0x0267; i < 0x0267 + 5 * 0x112; ++i) codeAndMaps[i] ^= 0x01;
    test::settle(&codeAndMaps);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* nearest;
        size_t unmatchedCodeBlocks;
    };
    const Case cases[] = {
        // Code alike in the first two: the one with more regions in place, though listed later.
        {"the second's map, a code block of neither", mapChangedAndCode, "R3652_M", 1},
        // The third has one more code block in place than the others: every map of it changed
        // still leaves it nearest.
        {"the third's code, every map changed", codeAndMaps, "R3652_C", 0},
    };
    for (const Case& c : cases) {
        const image::Recognition r = image::recognise(c.image.data(), catalogue.catalogue());
        ASSERT_NE(r.nearest, nullptr) << c.name;
        EXPECT_STREQ(r.nearest->name, c.nearest) << c.name;
        EXPECT_EQ(r.unmatchedCodeBlocks, c.unmatchedCodeBlocks) << c.name;
    }
}

// The key block's bytes changed, the fixer made right again, and maybe a byte of the tail too.
std::vector<uint8_t> keyBlockChanged(int tailByte) {
    std::vector<uint8_t> edited = test::madeUpImage();
    edited[image::kCatalogueKeyOffset + 0x31] ^= 0x04;
    // A negative tailByte means no further change. The edit comes before settle so that the fixer
    // takes it into account.
    if (tailByte >= 0) edited[static_cast<size_t>(tailByte)] ^= 0x10;
    test::settle(&edited);
    return edited;
}

// The tail's regions are hashed behind the key block, so once that block has changed their hashes
// differ whether or not their bytes do. The result must then name the key block alone, even where
// a vector or the CRC word was edited too. With the key intact those same regions are named.
TEST(Recognise, SaysNothingOfTheKeyedRegionsWhenTheKeyBlockChanged) {
    const auto catalogue = test::madeUpCatalogue();
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        std::vector<std::string> changed;
    };
    const Case cases[] = {
        {"the key block and the fixer", keyBlockChanged(-1), {"program code 0x0D00..0x0DFF"}},
        {"and a vector", keyBlockChanged(0x3FF2), {"program code 0x0D00..0x0DFF"}},
        {"and the CRC word", keyBlockChanged(0x3FE0), {"program code 0x0D00..0x0DFF"}},
        {"a vector with the key intact", byteChanged(test::madeUpImage(), 0x3FF2), {"the vectors"}},
        {"the CRC word with the key intact",
         byteChanged(test::madeUpImage(), 0x3FE1),
         {"the CRC word"}},
    };
    for (const Case& c : cases) {
        const image::Recognition r = image::recognise(c.image.data(), catalogue->catalogue());
        EXPECT_EQ(r.nearestName, "R3652 (Made-up Tourer, NAS)") << c.name;
        EXPECT_EQ(image::changedRegionNames(r), c.changed) << c.name;
        EXPECT_FALSE(r.unmodified) << c.name;
    }
}

TEST(Recognise, NamesCodeBlocksSideBySideAsOneStretch) {
    const auto catalogue = test::madeUpCatalogue();
    std::vector<uint8_t> edited = test::madeUpImage();
    // One byte in a block is enough to change its hash. 0x1000, 0x1100 and 0x1200 touch and become
    // one stretch, while the unchanged block at 0x1300 keeps 0x1400 apart. The fixer is not
    // settled, so it is not in the list.
    for (uint32_t at : {0x1000u, 0x1100u, 0x1200u, 0x1400u}) edited[at + 7] ^= 0x01;
    const image::Recognition r = image::recognise(edited.data(), catalogue->catalogue());
    EXPECT_EQ(
        image::changedRegionNames(r),
        (std::vector<std::string>{"program code 0x1000..0x12FF", "program code 0x1400..0x14FF"}));
}

TEST(Recognise, FindsTheBadReadsOnlyAKnownTuneShows) {
    const auto catalogue = test::madeUpCatalogue();
    const std::vector<uint8_t> tune = test::madeUpImage();
    struct Case {
        const char* name;
        std::vector<uint8_t> read;
        std::vector<uint32_t> erased;
        uint32_t swapped, inverted;
    };
    // The line fields are masks with one bit for each address line: A12 and A13 give 0x1000 |
    // 0x2000 = 0x3000, and A3 alone gives 0x08. A case expects the other kinds of fault to stay
    // empty, so that one is not reported as another.
    const Case cases[] = {
        {"the first block erased", test::erasedBlock(tune, 0x0000, 0xFF), {0x0000}, 0, 0},
        {"a code block read as 0x00", test::erasedBlock(tune, 0x1700, 0x00), {0x1700}, 0, 0},
        {"A12 and A13 swapped", test::swappedLines(tune, 12, 13), {}, 1u << 12 | 1u << 13, 0},
        {"A2 and A9 swapped", test::swappedLines(tune, 2, 9), {}, 1u << 2 | 1u << 9, 0},
        {"A0 and A1 swapped", test::swappedLines(tune, 0, 1), {}, 1u << 0 | 1u << 1, 0},
        {"A3 inverted", test::invertedLine(tune, 3), {}, 0, 1u << 3},
        {"A11 inverted", test::invertedLine(tune, 11), {}, 0, 1u << 11},
    };
    for (const Case& c : cases) {
        const image::Recognition r = image::recognise(c.read.data(), catalogue->catalogue());
        EXPECT_TRUE(r.readFault()) << c.name;
        EXPECT_EQ(r.erasedBlocks, c.erased) << c.name;
        EXPECT_EQ(r.swappedLines, c.swapped) << c.name;
        EXPECT_EQ(r.invertedLine, c.inverted) << c.name;
    }
}

TEST(Recognise, AFewBlocksOfCodeElsewhereAreNoAddressFault) {
    // Another tune that holds two of the known blocks an address line apart: an edit, not a read.
    const auto catalogue = test::madeUpCatalogue();
    std::vector<uint8_t> image = test::madeUpImage();
    // 0x1000 and 0x3000 differ in A13 alone, as do 0x1100 and 0x3100. Both originals stay where
    // they were, and two such copies must not count as moved blocks.
    std::copy(image.begin() + 0x1000, image.begin() + 0x1100, image.begin() + 0x3000);
    std::copy(image.begin() + 0x1100, image.begin() + 0x1200, image.begin() + 0x3100);
    test::settle(&image);
    const image::Recognition r = image::recognise(image.data(), catalogue->catalogue());
    EXPECT_EQ(r.movedBlockLines, 0u);
    EXPECT_FALSE(r.readFault()) << image::recognitionText(r);
}

TEST(Recognise, AnEditedTuneReadThroughSwappedLinesShowsItsCodeMoved) {
    const auto catalogue = test::madeUpCatalogue();
    const image::Recognition r = image::recognise(
        test::swappedLines(oneCellChanged(), 12, 13).data(), catalogue->catalogue());
    EXPECT_TRUE(r.readFault());
    EXPECT_EQ(r.movedBlockLines, 1u << 12 | 1u << 13);
}

}  // namespace
