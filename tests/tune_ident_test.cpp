// tune_ident_test.cpp: the tune number and the ident read strictly from text, shown, and
// written into an image or a chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum_tune_ident.h"

namespace {

namespace image = cuxsum::image;

TEST(TuneIdent, TextBecomesTheTwoBytesOrAReason) {
    using Parse = std::string (*)(std::string_view, uint8_t*);
    struct Case {
        const char* name;
        // Both parsers share this signature, so one table and one loop serve them: the result is
        // the reason, empty on success, and the two bytes go out through the pointer.
        Parse parse;
        const char* text;
        // These are ints because -1 must stay distinct from every byte value, 0xFF included, which
        // the ident of Fs expects.
        int high, low;       // -1 for a refusal
        const char* reason;  // a part of the refusal
    };
    const Case cases[] = {
        {"tune", image::parseTuneNumber, "R3653", 0x36, 0x53, ""},
        {"tune of zeros", image::parseTuneNumber, "R0000", 0x00, 0x00, ""},
        {"tune of nines", image::parseTuneNumber, "R9999", 0x99, 0x99, ""},
        {"tune without R", image::parseTuneNumber, "3653", -1, -1, "does not start with R"},
        {"tune with r", image::parseTuneNumber, "r3653", -1, -1, "lower-case r"},
        {"tune of three digits", image::parseTuneNumber, "R365", -1, -1, "has 3 digits"},
        {"tune of five digits", image::parseTuneNumber, "R36530", -1, -1, "has 5 digits"},
        {"tune with a hex digit", image::parseTuneNumber, "R36A3", -1, -1, "other than decimal"},
        {"tune with a blank", image::parseTuneNumber, "R 365", -1, -1, "other than decimal"},
        {"empty tune", image::parseTuneNumber, "", -1, -1, "is empty"},
        {"ident", image::parseIdent, "1A17", 0x1A, 0x17, ""},
        {"ident in lower case", image::parseIdent, "1a17", 0x1A, 0x17, ""},
        {"ident of Fs", image::parseIdent, "FFFF", 0xFF, 0xFF, ""},
        {"ident with 0x", image::parseIdent, "0x1A17", -1, -1, "has a 0x"},
        {"ident of three digits", image::parseIdent, "1A1", -1, -1, "has 3 digits"},
        {"ident of five digits", image::parseIdent, "01A17", -1, -1, "has 5 digits"},
        {"ident not hex", image::parseIdent, "1G17", -1, -1, "other than hexadecimal"},
        {"empty ident", image::parseIdent, "", -1, -1, "is empty"},
    };
    for (const Case& c : cases) {
        // The filler 0xEE is expected by no row, so a parser that stores a byte before finding the
        // fault, or leaves one unset on success, is caught.
        uint8_t bytes[2] = {0xEE, 0xEE};
        const std::string reason = c.parse(c.text, bytes);
        if (c.high < 0) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
            EXPECT_EQ(bytes[0], 0xEE) << c.name << ": written on a refusal";
            EXPECT_EQ(bytes[1], 0xEE) << c.name << ": written on a refusal";
        } else {
            EXPECT_EQ(reason, "") << c.name;
            EXPECT_EQ(bytes[0], c.high) << c.name;
            EXPECT_EQ(bytes[1], c.low) << c.name;
        }
    }
}

TEST(TuneIdent, BytesBecomeText) {
    EXPECT_EQ(image::tuneNumberText(0x36, 0x52), "R3652");
    // Each half byte must be a decimal digit. Here the last one is A, in the next line the first
    // one, and either gives an empty text.
    EXPECT_EQ(image::tuneNumberText(0x36, 0x5A), "");
    EXPECT_EQ(image::tuneNumberText(0xA6, 0x52), "");
    EXPECT_EQ(image::identText(0x1A17), "1A17");
    // Leading zeros are kept, so an ident is shown with four digits.
    EXPECT_EQ(image::identText(0x00FF), "00FF");
}

TEST(TuneIdent, WritesIntoTheImageAtItsOffset) {
    const uint8_t tune[2] = {0x36, 0x53};
    const uint8_t ident[2] = {0x1A, 0x17};
    std::vector<uint8_t> chip(image::kChipSize, 0xFF);
    ASSERT_TRUE(image::writeTuneNumber(&chip, image::kRomSize, tune));
    ASSERT_TRUE(image::writeIdent(&chip, image::kRomSize, ident));
    std::vector<uint8_t> expected(image::kChipSize, 0xFF);
    // Offsets in the image are added to its start: 0x4000 + 0x3FE9 = 0x7FE9 for the tune number,
    // 0x4000 + 0x3FEC = 0x7FEC for the ident. Comparing the whole chip also proves that the fixer
    // between them at 0x7FEB and the lower half stay untouched.
    expected[0x7FE9] = 0x36;
    expected[0x7FEA] = 0x53;
    expected[0x7FEC] = 0x1A;
    expected[0x7FED] = 0x17;
    EXPECT_EQ(chip, expected);

    // One byte short of an image is refused although the tune number's own offsets, 0x3FE9 and
    // 0x3FEA, would still fit: the whole image has to lie within the buffer.
    std::vector<uint8_t> short16(image::kRomSize - 1, 0xFF);
    EXPECT_FALSE(image::writeTuneNumber(&short16, 0, tune));
    // The same rule at the other end: an image starting at 0x4001 would end one byte past the
    // chip, though the ident itself would land inside it.
    EXPECT_FALSE(image::writeIdent(&chip, image::kRomSize + 1, ident));
    EXPECT_EQ(short16, std::vector<uint8_t>(image::kRomSize - 1, 0xFF));
    EXPECT_EQ(chip, expected);
}

}  // namespace
