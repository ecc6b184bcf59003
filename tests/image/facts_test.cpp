// facts_test.cpp: the facts room: which image a 16, 32 or 64 KiB file holds for the controller,
// the image or the half taken out of it, and where a new tune number and ident go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "support/bad_reads.h"
#include "support/made_up_image.h"
#include "support/record_bytes.h"
#include "support/sample_rom.h"

namespace {

namespace image = cuxsum::image;
using image::FileShape;
using image::HalfChoice;

// Parts are laid end to end in the order given, so with 16 KiB parts the one at index n starts at
// n * 0x4000. In {other, rom, other, rom} the last one starts at 0xC000.
std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Each test builds its own set. The chips and reads in the tables are joined from these four
// images, so a row's expected offset follows from the place its image has in the list.
struct Files {
    std::vector<uint8_t> rom = cuxsum::test::madeUpImage();
    // One byte differs from rom, and XOR with a non-zero value is sure to change it. That is
    // enough for a half holding it not to count as a copy of rom, while it still counts as an
    // image of its own.
    std::vector<uint8_t> other = [] {
        std::vector<uint8_t> bytes = cuxsum::test::madeUpImage();
        bytes[0x1000] ^= 0x5A;
        return bytes;
    }();
    std::vector<uint8_t> blank = std::vector<uint8_t>(image::kRomSize, 0xFF);
    // All 0x00 has to count as empty just as all 0xFF does: the blank chip row joins one of each
    // and expects both halves to be called empty.
    std::vector<uint8_t> zeros = std::vector<uint8_t>(image::kRomSize, 0x00);
};

TEST(LocateImages, FindsTheImageTheControllerReads) {
    const Files f;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        FileShape shape;
        bool found;
        // Compared on refused rows too, so a file without an image must leave it at 0.
        uint32_t imageOffset;
        bool fromLowerHalf, hasLower, lowerEmpty, lowerCopy;
        const char* words;  // in the reason, the description or a note
    };
    // Two things decide the 64 KiB rows. If both 32 KiB halves are equal, it is one chip read
    // twice and the image is taken from the first copy, at 0x4000. If they differ, it is a 64 KiB
    // chip and the image may lie in either half, as at 0xC000 in the last row.
    const Case cases[] = {
        {"16 KiB", f.rom, FileShape::kRom16, true, 0, false, false, false, false, "a 16 KiB image"},
        {"blank 16 KiB", f.blank, FileShape::kRom16, false, 0, false, false, false, false,
         "blank (all 0xFF): no image"},
        {"zeros", f.zeros, FileShape::kRom16, false, 0, false, false, false, false, "all 0x00"},
        {"odd size", std::vector<uint8_t>(0x4001), FileShape::kOther, false, 0, false, false, false,
         false, "16385 bytes: not a 16 KiB image"},
        {"bin stack", joined({f.rom, f.rom}), FileShape::kChip32, true, 0x4000, false, true, false,
         true, "the image the controller reads at 0x4000..0x7FFF"},
        {"blank lower half", joined({f.blank, f.rom}), FileShape::kChip32, true, 0x4000, false,
         true, true, false, "27C256"},
        {"lower half of its own", joined({f.other, f.rom}), FileShape::kChip32, true, 0x4000, false,
         true, false, false, "27C256"},
        {"image at the chip's start", joined({f.rom, f.blank}), FileShape::kChip32, true, 0, true,
         false, false, false, "does not start the engine"},
        {"blank chip", joined({f.blank, f.zeros}), FileShape::kChip32, false, 0, false, false,
         false, false, "both halves of the chip are empty"},
        {"27C256 read as 27C512", joined({f.other, f.rom, f.other, f.rom}), FileShape::kRead64,
         true, 0x4000, false, true, false, false, "read with the programmer set to 27C512"},
        {"64 KiB, upper 32 KiB blank", joined({f.blank, f.rom, f.blank, f.blank}),
         FileShape::kChip64, true, 0x4000, false, true, true, false, "the upper one is empty"},
        {"64 KiB of two chips", joined({f.blank, f.other, f.rom, f.rom}), FileShape::kChip64, true,
         0xC000, false, true, false, true, "a guess"},
    };
    for (const Case& c : cases) {
        const image::FileImages r = image::locateImages(c.file);
        EXPECT_EQ(r.shape, c.shape) << c.name;
        EXPECT_EQ(r.found, c.found) << c.name << ": " << r.reason;
        // The reason explains a refusal only: it must be empty when an image was found and filled
        // in when none was.
        EXPECT_EQ(r.reason.empty(), c.found) << c.name;
        EXPECT_EQ(r.imageOffset, c.imageOffset) << c.name;
        EXPECT_EQ(r.fromLowerHalf, c.fromLowerHalf) << c.name;
        EXPECT_EQ(r.hasLower, c.hasLower) << c.name;
        EXPECT_EQ(r.lowerEmpty, c.lowerEmpty) << c.name;
        EXPECT_EQ(r.lowerCopy, c.lowerCopy) << c.name;
        // The lower offset has a meaning only when there is a lower half. The image then starts at
        // 0x4000 or later, so the unsigned subtraction can't wrap: 0xC000 gives 0x8000.
        if (r.hasLower) {
            EXPECT_EQ(r.lowerOffset, r.imageOffset - image::kRomSize) << c.name;
        }
        // The bar between the texts keeps a phrase from matching across the end of one and the
        // start of the next.
        std::string words = r.reason + "|" + r.description;
        for (const std::string& note : r.notes) words += "|" + note;
        EXPECT_NE(words.find(c.words), std::string::npos) << c.name << ": " << words;
    }
}

TEST(ExtractImage, TakesTheImageOrTheHalfAsked) {
    const Files f;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        HalfChoice choice;
        // Points into f, which is declared before the table and so outlives it.
        const std::vector<uint8_t>* image;  // nullptr: refused
        uint32_t offset;
        const char* words;  // in the reason or the description
    };
    const Case cases[] = {
        {"16 KiB as it is", f.rom, HalfChoice::kImage, &f.rom, 0, "the whole 16 KiB image"},
        {"16 KiB has no halves", f.rom, HalfChoice::kLower, nullptr, 0, "has no halves"},
        {"the controller's", joined({f.other, f.rom}), HalfChoice::kImage, &f.rom, 0x4000,
         "the upper half 0x4000..0x7FFF of a 32 KiB chip"},
        {"the upper half", joined({f.other, f.rom}), HalfChoice::kUpper, &f.rom, 0x4000, "upper"},
        {"the lower half", joined({f.other, f.rom}), HalfChoice::kLower, &f.other, 0,
         "the lower half 0x0000..0x3FFF"},
        {"a blank lower half", joined({f.blank, f.rom}), HalfChoice::kLower, nullptr, 0,
         "is blank (all 0xFF): no image"},
        {"the image below a blank half", joined({f.rom, f.blank}), HalfChoice::kImage, &f.rom, 0,
         "the lower half"},
        {"the blank upper half asked for", joined({f.rom, f.blank}), HalfChoice::kUpper, nullptr,
         0x4000, "is blank"},
        {"a 64 KiB read", joined({f.other, f.rom, f.other, f.rom}), HalfChoice::kLower, &f.other, 0,
         "of the chip at 0x0000..0x7FFF of a 64 KiB file"},
        {"odd size", std::vector<uint8_t>(100), HalfChoice::kImage, nullptr, 0, "100 bytes"},
    };
    for (const Case& c : cases) {
        const image::Extraction e = image::extractImage(c.file, c.choice);
        EXPECT_EQ(e.ok, c.image != nullptr) << c.name << ": " << e.reason;
        EXPECT_NE((e.reason + "|" + e.description).find(c.words), std::string::npos)
            << c.name << ": " << e.reason << e.description;
        // A refusal must hand back no bytes. The offset and content checks below are skipped for
        // it, since there is no image to compare with.
        if (!c.image) {
            EXPECT_TRUE(e.image.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(e.offset, c.offset) << c.name;
        EXPECT_EQ(cuxsum::test::firstDifference(e.image, *c.image), "") << c.name;
    }
    // The note on why the lower half was taken goes with that choice only.
    EXPECT_TRUE(image::extractImage(joined({f.rom, f.blank}), HalfChoice::kImage).notes.size() ==
                1);
    EXPECT_TRUE(image::extractImage(joined({f.rom, f.blank}), HalfChoice::kLower).notes.empty());
}

TEST(TuneIdentEdit, LiesInTheImageAtItsOffset) {
    const uint8_t tune[2] = {0x36, 0x53};
    const uint8_t ident[2] = {0x1A, 0x17};
    struct Case {
        const char* name;
        uint64_t size;
        uint32_t imageOffset;
        // Signed, so that -1 can stand for a refusal; the sign also gives the return value
        // expected of the call.
        int tuneAt, identAt;  // -1: refused
    };
    // The place is the image's offset plus a fixed place in the image: 0x4000 + 0x3FE9 = 0x7FE9.
    // The whole 16 KiB must fit in the file, so one byte short is refused although the two bytes
    // themselves would still fit.
    const Case cases[] = {
        {"a 16 KiB image", image::kRomSize, 0, 0x3FE9, 0x3FEC},
        {"a chip's upper half", image::kChipSize, image::kRomSize, 0x7FE9, 0x7FEC},
        {"a file a byte short", image::kRomSize - 1, 0, -1, -1},
        {"an image past the end", image::kChipSize, image::kRomSize + 1, -1, -1},
    };
    for (const Case& c : cases) {
        image::TwoByteEdit edit;
        // A marker that no row expects as a place, so a refused call that wrote to the edit anyway
        // would show.
        edit.at = 0xEEEE;
        ASSERT_EQ(image::tuneNumberEdit(c.size, c.imageOffset, tune, &edit), c.tuneAt >= 0)
            << c.name;
        if (c.tuneAt >= 0) {
            EXPECT_EQ(edit.at, static_cast<uint32_t>(c.tuneAt)) << c.name;
            EXPECT_EQ(edit.bytes[0], 0x36) << c.name;
            EXPECT_EQ(edit.bytes[1], 0x53) << c.name;
        } else {
            EXPECT_EQ(edit.at, 0xEEEEu) << c.name << ": filled in on a refusal";
        }
        ASSERT_EQ(image::identEdit(c.size, c.imageOffset, ident, &edit), c.identAt >= 0) << c.name;
        if (c.identAt >= 0) {
            EXPECT_EQ(edit.at, static_cast<uint32_t>(c.identAt)) << c.name;
            EXPECT_EQ(edit.bytes[0], 0x1A) << c.name;
            EXPECT_EQ(edit.bytes[1], 0x17) << c.name;
        }
    }
}

}  // namespace

// A bad read named without any catalogue: each data line stuck either way, each address line
// stuck either way, an interrupt vector outside the ROM, every bit flipped.
TEST(ReadFaults, AreNamedWithoutACatalogue) {
    namespace test = cuxsum::test;
    const std::vector<uint8_t> tune = test::madeUpImage();
    // Left empty, so no fault can be found by comparing the read with a known image.
    const image::Catalogue none;
    struct Case {
        std::string name;
        std::vector<uint8_t> read;
        // Masks with bit n for data line n: D6 held at 0 is expected as zero = 0x40.
        uint8_t zero, one;
        uint32_t lines;
        uint16_t vectors;
        bool inverted;
    };
    std::vector<Case> cases = {
        {"the image", tune, 0, 0, 0, 0, false},
        {"the sample", cuxsum::test::sampleRom(), 0, 0, 0, 0, false},
        {"inverted", test::inverted(tune), 0, 0, 0, 0, true},
    };
    for (int bit = 0; bit < 8; ++bit) {
        const auto mask = static_cast<uint8_t>(1u << bit);
        cases.push_back({"D" + std::to_string(bit) + " at 0", test::stuckDataBit(tune, bit, 0),
                         mask, 0, 0, 0, false});
        cases.push_back({"D" + std::to_string(bit) + " at 1", test::stuckDataBit(tune, bit, 1), 0,
                         mask, 0, 0, false});
    }
    // 16 KiB is 2 to the 14th bytes, hence address lines A0 to A13.
    for (int line = 0; line < 14; ++line) {
        for (int value = 0; value < 2; ++value) {
            // Both levels expect the same mask, 1 << line, because either way two addresses that
            // differ only in that line read the same byte. A3 gives 0x0008.
            cases.push_back({"A" + std::to_string(line) + " at " + std::to_string(value),
                             test::stuckLine(tune, line, value), 0, 0, 1u << line, 0, false});
        }
    }
    std::vector<uint8_t> vector = tune;
    // Vectors are two bytes each from 0x3FEE, so number 3 is at 0x3FF4. 0x1234 lies below 0xC000,
    // outside the ROM, and bit 3 of the mask is expected.
    test::putWord(&vector, 0x3FEE + 2 * 3, 0x1234);
    cases.push_back({"vector 3 outside", vector, 0, 0, 0, 1u << 3, false});
    for (const Case& c : cases) {
        const image::RomFacts facts = image::romFacts(c.read, 0, none);
        EXPECT_EQ(facts.bitsAlwaysZero, c.zero) << c.name;
        EXPECT_EQ(facts.bitsAlwaysOne, c.one) << c.name;
        EXPECT_EQ(facts.stuckAddressLines, c.lines) << c.name;
        const bool fault = c.zero || c.one || c.lines || c.vectors || c.inverted;
        // A stuck address line moves the tail too, and D6 or D7 held at 0 takes the vectors
        // below 0xC000: their vectors are whatever the fault reads.
        if (c.lines == 0 && c.zero < 0x40) {
            // The limit 0x40 lets D0 to D5 through. An address from 0xC000 up needs both top bits:
            // with D6 at 0, a high byte of 0xC1 reads as 0x81.
            EXPECT_EQ(facts.vectorsOutside, c.vectors) << c.name;
        }
        if (c.lines == 0) {
            EXPECT_EQ(facts.readFault(), fault) << c.name;
        }
        EXPECT_EQ(facts.inverted, c.inverted) << c.name;
        // Checked one way only: a faulty read must not be plausible, but a row without a fault is
        // not required to be.
        EXPECT_TRUE(!fault || !facts.plausible()) << c.name;
    }
    // The number is read with the bits turned back: 0x36 0x52 stands in the inverted read as 0xC9
    // 0xAD and must still come out as R3652.
    EXPECT_EQ(image::romFacts(test::inverted(tune), 0, none).invertedTuneNumber, "R3652");
}
