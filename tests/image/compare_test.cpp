// compare_test.cpp: two made-up images compared in the image's terms, cell by cell and value
// by value, the rest by address; and two files compared by the images they hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cuxsum/image/compare.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;
using cuxsum::test::madeUpImage;
using cuxsum::test::putWord;
using Image = std::vector<uint8_t>;

// Checks what a comparison of two images reports and how it words it. The second image usually
// comes from edited, which applies a function to a fresh made-up image; compareImages takes the
// pair, and the tests look at the result's fields and at the lines made from them. A changed byte
// is to turn up once: as a map cell, in a named value or in an address range. compareFiles is then
// tried on 16, 32 and 64 KiB files built from the same images. Fuel map 5 starts at kMap5, with
// its cells at row * 16 + column and further values behind them.
constexpr uint32_t kMap5 = 0x06AF;

Image edited(const std::function<void(Image*)>& edit) {
    Image image = madeUpImage();
    edit(&image);
    return image;
}

// Sets the 16 bytes 0x023F..0x024E to 0x20, which is enough for compareImages to treat the image
// as an early layout and compare it by address. The image is taken by value, so the caller's own
// stays as it was.
Image early(Image image) {
    for (uint32_t i = 0; i < 16; ++i) image[0x023F + i] = 0x20;
    return image;
}

// Ends each line with a newline, the last one too, as the expected texts do.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(CompareImages, TheSameImagesShowNothing) {
    const image::ImageComparison c = image::compareImages(madeUpImage(), madeUpImage());
    EXPECT_TRUE(c.valid && c.same);
    EXPECT_EQ(c.changedBytes, 0u);
    EXPECT_TRUE(image::comparisonLines(c).empty());
    EXPECT_EQ(image::comparisonSummary(c), "the same");
    // 0x4001 is one byte more than an image has, and the comparison must be marked as not valid.
    EXPECT_FALSE(image::compareImages(madeUpImage(), Image(0x4001)).valid);
}

TEST(CompareImages, CellsByRowRpmAndPercentage) {
    const Image a = madeUpImage();
    // Offsets run up to 7 * 16 + 15 = 127, the last of 128 cells, and the RPM falls from 6000 at
    // column 0 to 200 at column 15. Map 1 is edited last but must be listed first.
    const Image b = edited([](Image* image) {
        (*image)[kMap5 + 2 * 16 + 6] += 3;    // row 2 at 2400 RPM
        (*image)[kMap5 + 7 * 16 + 15] -= 10;  // row 7 at 200 RPM
        (*image)[0x0267] = 0x00;              // map 1, row 0 at 6000 RPM
    });
    Image fromZero = a;
    fromZero[kMap5] = 0;
    const image::ImageComparison c = image::compareImages(a, b);
    ASSERT_EQ(c.maps.size(), 2u);
    EXPECT_EQ(c.maps[0].name, "fuel map 1");
    ASSERT_EQ(c.maps[1].cells.size(), 2u);
    const image::CellChange& cell = c.maps[1].cells[0];
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(cell.column, 6);
    EXPECT_EQ(cell.rpm, 2400u);
    EXPECT_EQ(cell.rpmB, 2400u);
    EXPECT_EQ(cell.before, a[kMap5 + 38]);
    EXPECT_EQ(cell.difference, 3);
    // The change is measured against the old value: offset 2 * 16 + 6 = 38 holds 0x89 = 137, and
    // 300 / 137 = 2.19, shown as +2.2%.
    EXPECT_NEAR(cell.percent, 300.0 / a[kMap5 + 38], 1e-9);
    EXPECT_TRUE(c.values.empty() && c.otherRanges.empty());
    EXPECT_EQ(joinedLines(image::comparisonLines(c)),
              "fuel map 1 at 0x0267..0x02E6: 1 of 128 cells changed\n"
              "  row 0, 6000 RPM (col 0): 0x4B -> 0x00 (-75, -100.0%)\n"
              "fuel map 5 at 0x06AF..0x072E: 2 of 128 cells changed\n"
              "  row 2, 2400 RPM (col 6): 0x89 -> 0x8C (+3, +2.2%)\n"
              "  row 7, 200 RPM (col 15): 0x74 -> 0x6A (-10, -8.6%)\n");
    EXPECT_EQ(image::comparisonSummary(c), "3 cells in 2 fuel maps (3 bytes in all)");
    // From 0 there is no percentage to give.
    const image::ImageComparison up = image::compareImages(fromZero, a);
    EXPECT_EQ(image::comparisonLines(up)[1], "  row 0, 6000 RPM (col 0): 0x00 -> 0x77 (+119)");
}

TEST(CompareImages, ValuesInTheirOwnTerms) {
    struct Case {
        const char* name;
        std::function<void(Image*)> edit;
        const char* line;
    };
    // A rev limit is stored as a period, and period times RPM is 7,500,000: 1500 gives 5000 RPM,
    // and 1400 gives 5357.14, shown as 5357. A shorter period is therefore a higher limit, and a
    // period of 0 has no RPM. Base idle is stored as the RPM itself, so 650 stays 650.
    const Case cases[] = {
        {"multiplier", [](Image* i) { putWord(i, kMap5 + 0x80, 0x2400); },
         "map 5 multiplier at 0x072F..0x0730: 0x2300 (8960) -> 0x2400 (9216) (+256, +2.9%)"},
        {"row scaler", [](Image* i) { (*i)[0x0267 + 0x10A] = 0x40; },
         "map 1 row scaler at 0x0371: 0x51 (81) -> 0x40 (64) (-17, -21.0%)"},
        {"RPM margin", [](Image* i) { (*i)[0x0379 + 0x10B] = 0x20; },
         "map 2 RPM margin at 0x0484: 0x10 (16) -> 0x20 (32) (+16, +100.0%)"},
        // 6.25% lies halfway between two tenths: rounded away from zero either way.
        {"half a tenth up", [](Image* i) { (*i)[0x0379 + 0x10B] = 0x11; },
         "map 2 RPM margin at 0x0484: 0x10 (16) -> 0x11 (17) (+1, +6.3%)"},
        {"half a tenth down", [](Image* i) { (*i)[0x0379 + 0x10B] = 0x0F; },
         "map 2 RPM margin at 0x0484: 0x10 (16) -> 0x0F (15) (-1, -6.3%)"},
        {"rev limit", [](Image* i) { putWord(i, kMap5 + 0x10C, 1400); },
         "map 5 rev limit at 0x07BB..0x07BC: 5000 RPM (0x05DC) -> 5357 RPM (0x0578) "
         "(+357 RPM, +7.1%)"},
        {"rev limit of period 0", [](Image* i) { putWord(i, kMap5 + 0x10C, 0); },
         "map 5 rev limit at 0x07BB..0x07BC: 5000 RPM (0x05DC) -> no RPM (0x0000)"},
        {"base idle", [](Image* i) { putWord(i, 0x0176, 650); },
         "base idle at 0x0176..0x0177: 600 RPM (0x0258) -> 650 RPM (0x028A) (+50 RPM, +8.3%)"},
        {"map lock", [](Image* i) { (*i)[0x07C1] = 0xFF; },
         "map lock at 0x07C1: 0x00 (the tune resistor chooses) -> 0xFF (map 5 only)"},
        {"map lock, unknown", [](Image* i) { (*i)[0x07C1] = 0x01; },
         "map lock at 0x07C1: 0x00 (the tune resistor chooses) -> 0x01 (not a known setting)"},
        {"axis interpolation", [](Image* i) { (*i)[0x0802] = 0x44; },
         "RPM axis column 0 interpolation bytes at 0x0802..0x0803: 0x00 0x80 -> 0x44 0x80"},
        {"CRC", [](Image* i) { putWord(i, 0x3FE0, 0xBEEF); },
         "CRC word at 0x3FE0..0x3FE1: 0x1234 -> 0xBEEF"},
        {"tune number", [](Image* i) { (*i)[0x3FEA] = 0x53; },
         "tune number at 0x3FE9..0x3FEA: R3652 -> R3653"},
        {"tune number, not BCD", [](Image* i) { (*i)[0x3FEA] = 0x5A; },
         "tune number at 0x3FE9..0x3FEA: R3652 -> 0x36 0x5A (not BCD)"},
        {"ident", [](Image* i) { (*i)[0x3FED] = 0x2B; }, "ident at 0x3FEC..0x3FED: 1A17 -> 1A2B"},
        {"fixer", [](Image* i) { (*i)[0x3FEB] ^= 0xFF; }, "fixer at 0x3FEB: "},
        {"vector", [](Image* i) { putWord(i, 0x3FF2, 0xD000); },
         "vector 3 at 0x3FF2..0x3FF3: 0xC920 -> 0xD000"},
        {"reset vector", [](Image* i) { putWord(i, 0x3FFE, 0x61C8); },
         "reset vector at 0x3FFE..0x3FFF: 0xC861 -> 0x61C8"},
    };
    for (const Case& c : cases) {
        // The edits do not settle the fixer, so the edited value is the one difference to find.
        const image::ImageComparison r = image::compareImages(madeUpImage(), edited(c.edit));
        ASSERT_EQ(r.values.size(), 1u) << c.name;
        // A byte reported as part of a value must not be listed again as a cell or in an address
        // range.
        EXPECT_TRUE(r.maps.empty() && r.otherRanges.empty()) << c.name;
        const std::vector<std::string> lines = image::comparisonLines(r);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // Compares a prefix, because the fixer's case stops after the colon and leaves its two
        // byte values open.
        EXPECT_EQ(lines[0].substr(0, std::string(c.line).size()), c.line) << c.name;
        EXPECT_EQ(image::comparisonSummary(r).substr(0, 7), "1 value") << c.name;
    }
}

TEST(CompareImages, ValuesInOneUnitEachWithTheirBytesBeside) {
    struct Case {
        const char* name;
        std::function<void(Image*)> edit;
        const char* unit;
        uint32_t before, after, beforeRaw, afterRaw;
        int64_t difference;
    };
    // An axis period that rises from 1250 to 1500 lowers the RPM from 6000 to 5000, so the
    // difference is -1000 and not +250. Where one side is a period of 0, both sides fall back to
    // the stored numbers, 1500 and 0, with no unit, so that the two are never in different terms.
    const Case cases[] = {
        {"rev limit", [](Image* i) { putWord(i, kMap5 + 0x10C, 1400); }, "RPM", 5000, 5357, 1500,
         1400, 357},
        {"axis period", [](Image* i) { putWord(i, 0x0800, 1500); }, "RPM", 6000, 5000, 1250, 1500,
         -1000},
        {"rev limit of period 0", [](Image* i) { putWord(i, kMap5 + 0x10C, 0); }, "", 1500, 0, 1500,
         0, 0},
        {"base idle", [](Image* i) { putWord(i, 0x0176, 650); }, "RPM", 600, 650, 600, 650, 50},
        {"multiplier", [](Image* i) { putWord(i, kMap5 + 0x80, 0x2400); }, "", 0x2300, 0x2400,
         0x2300, 0x2400, 256},
    };
    for (const Case& c : cases) {
        const image::ImageComparison r = image::compareImages(madeUpImage(), edited(c.edit));
        ASSERT_EQ(r.values.size(), 1u) << c.name;
        const image::ValueChange& v = r.values[0];
        EXPECT_EQ(v.unit, c.unit) << c.name;
        EXPECT_EQ(v.beforeInUnit, c.before) << c.name;
        EXPECT_EQ(v.afterInUnit, c.after) << c.name;
        EXPECT_EQ(v.before, c.beforeRaw) << c.name;
        EXPECT_EQ(v.after, c.afterRaw) << c.name;
        if (v.numeric) {
            // Widened to a signed type before subtracting: 5000 - 6000 has to give -1000, and
            // would wrap round in unsigned arithmetic.
            EXPECT_EQ(v.difference, int64_t{v.afterInUnit} - int64_t{v.beforeInUnit}) << c.name;
            EXPECT_EQ(v.difference, c.difference) << c.name;
        }
    }
}

TEST(CompareImages, AxesThatDifferLabelCellsWithBoth) {
    const Image b = edited([](Image* image) {
        // An axis entry takes four bytes, a two-byte period and two interpolation bytes, so column
        // 6 is at 0x0800 + 24 = 0x0818. The new period gives 7,500,000 / 3000 = 2500 RPM.
        putWord(image, 0x0800 + 6 * 4, 3000);  // column 6: 2400 -> 2500 RPM
        (*image)[kMap5 + 6] += 1;
        (*image)[kMap5 + 7] += 1;
    });
    const image::ImageComparison c = image::compareImages(madeUpImage(), b);
    EXPECT_TRUE(c.axesDiffer);
    ASSERT_EQ(c.maps.size(), 1u);
    EXPECT_EQ(c.maps[0].cells[0].rpm, 2400u);
    EXPECT_EQ(c.maps[0].cells[0].rpmB, 2500u);
    const std::string text = joinedLines(image::comparisonLines(c));
    EXPECT_NE(text.find("the RPM axes differ: cells are labelled by A's RPM"), std::string::npos);
    EXPECT_NE(text.find("  row 0, 2400 RPM in A, 2500 RPM in B (col 6): "), std::string::npos);
    // Column 7 has the same RPM in both images, so its label gives a single number although the
    // axes differ elsewhere.
    EXPECT_NE(text.find("  row 0, 2000 RPM (col 7): "), std::string::npos) << text;
    EXPECT_NE(text.find("RPM axis column 6 period at 0x0818..0x0819: 2400 RPM (0x0C35) -> 2500 RPM "
                        "(0x0BB8) (+100 RPM, +4.2%)"),
              std::string::npos)
        << text;
}

TEST(CompareImages, TheRestIsRangesInsideTheirTables) {
    const Image b = edited([](Image* image) {
        // 0x1000..0x1002 touch and make one range; the unchanged 0x1003 and 0x1004 keep 0x1005 out
        // of it.
        for (uint32_t at : {0x1000u, 0x1001u, 0x1002u, 0x1005u}) (*image)[at] ^= 0x01;
        // The end of map 1's coolant tables and the start of its mux table: one run, two tables.
        (*image)[0x0267 + 0xF9] ^= 0x01;
        (*image)[0x0267 + 0xFA] ^= 0x01;
        (*image)[0x0159] ^= 0x01;  // the neutral adder, known to one source only: an address
        (*image)[0x0082] ^= 0x01;
    });
    const image::ImageComparison c = image::compareImages(madeUpImage(), b);
    EXPECT_TRUE(c.maps.empty() && c.values.empty());
    // Four bytes in the code, two where map 1's tables meet, and one each at 0x0159 and 0x0082
    // make 8. The touching pair 0x0360 and 0x0361 is split by table, which gives six ranges,
    // listed by address and not in the order of the edits.
    EXPECT_EQ(c.otherBytes, 8u);
    EXPECT_EQ(joinedLines(image::comparisonLines(c)),
              "code and other tables: 8 bytes changed in 6 ranges\n"
              "  0x0082 (1 byte, in map 0 ADC mux byte)\n"
              "  0x0159 (1 byte)\n"
              "  0x0360 (1 byte, in map 1 coolant, start-up and throttle tables)\n"
              "  0x0361 (1 byte, in map 1 ADC mux table)\n"
              "  0x1000..0x1002 (3 bytes)\n"
              "  0x1005 (1 byte)\n");
    EXPECT_EQ(image::comparisonSummary(c), "8 bytes elsewhere (8 bytes in all)");
}

TEST(CompareImages, AnEarlyLayoutIsComparedByAddressButForTheTail) {
    // Three edits that a comparison of two later layouts would name as a map 5 cell, the tune
    // number and the map lock. By address the tune number keeps its name, as it lies in the tail,
    // and the other two must come out as bare addresses, 0x06AF + 3 = 0x06B2 and 0x07C1.
    const auto change = [](Image image) {
        image[kMap5 + 3] += 1;
        image[0x3FEA] = 0x53;
        image[0x07C1] = 0xFF;
        return image;
    };
    const struct {
        const char* name;
        Image a, b;
        const char* which;
    } cases[] = {
        {"A early", early(madeUpImage()), change(madeUpImage()), "in A, "},
        {"B early", madeUpImage(), change(early(madeUpImage())), "in B, "},
        {"both early", early(madeUpImage()), change(early(madeUpImage())), "in A and B, "},
    };
    for (const auto& c : cases) {
        const image::ImageComparison r = image::compareImages(c.a, c.b);
        EXPECT_TRUE(r.byAddress) << c.name;
        EXPECT_TRUE(r.maps.empty()) << c.name;
        ASSERT_EQ(r.values.size(), 1u) << c.name;
        EXPECT_EQ(r.values[0].name, "tune number") << c.name;
        const std::vector<std::string> lines = image::comparisonLines(r);
        EXPECT_EQ(
            lines[0].rfind(std::string("compared by address but for the tail: ") + c.which, 0), 0u)
            << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find("before R2666"), std::string::npos) << c.name;
        const std::string text = joinedLines(lines);
        // find gives the first match, so the first "map" in the report has to be the one in "maps
        // lie elsewhere": no fuel map or map value may be named ahead of it.
        EXPECT_EQ(text.find("map"), text.find("maps lie elsewhere")) << c.name << ": " << text;
        EXPECT_NE(text.find("  0x06B2 (1 byte)\n"), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find("  0x07C1 (1 byte)\n"), std::string::npos) << c.name << ": " << text;
    }
}

TEST(CompareFiles, TheImagesTheControllerReadsAndTheLowerHalves) {
    const Image rom = madeUpImage();
    const Image tune = edited([](Image* image) { (*image)[kMap5 + 1] += 2; });
    const Image blank(0x4000, 0xFF);
    // Puts the lower half first, as in the chip. Given two 32 KiB chips it makes a 64 KiB read, so
    // one lambda builds both sizes.
    const auto chip = [](const Image& lower, const Image& upper) {
        Image bytes = lower;
        bytes.insert(bytes.end(), upper.begin(), upper.end());
        return bytes;
    };
    struct Case {
        const char* name;
        Image a, b;
        // same takes in the lower halves when both files have them: equal upper images over an
        // edited lower one give false. lowersDetailed asks for more than lowersCompared: with a
        // blank lower half on either side the halves are compared but not set out in detail.
        bool comparable, same, lowersCompared, lowersDetailed;
        const char* last;  // the report's last line
    };
    // An image in the lower half under a blank upper half still counts as the file's image, so
    // that chip equals the bare 16 KiB file. Where one file holds no image, comparable and same
    // are both false and the last line says which file it is.
    const Case cases[] = {
        {"an image and its chip", rom, chip(rom, rom), true, true, false, false,
         "a.bin and b.bin: the same images"},
        {"a chip and its 64 KiB read", chip(blank, rom), chip(chip(blank, rom), chip(blank, rom)),
         true, true, true, false, "a.bin and b.bin: the same images, lower halves too"},
        {"an edited tune", rom, tune, true, false, false, false,
         "a.bin and b.bin differ: 1 cell in 1 fuel map (1 byte in all)"},
        {"bin stacks", chip(rom, rom), chip(tune, tune), true, false, true, true,
         "a.bin and b.bin differ: the images the controller reads: 1 cell in 1 fuel map (1 byte "
         "in all); lower halves: each a copy of its upper half"},
        {"lower halves of their own", chip(rom, rom), chip(tune, rom), true, false, true, true,
         "a.bin and b.bin differ: the images the controller reads: the same; lower halves: 1 cell "
         "in 1 fuel map (1 byte in all)"},
        {"a blank lower half", chip(blank, rom), chip(rom, rom), true, false, true, false,
         "a.bin and b.bin differ: the images the controller reads: the same; lower halves: A's "
         "empty, B's a copy of its upper half"},
        {"an image at the chip's start", chip(tune, blank), tune, true, true, false, false,
         "a.bin and b.bin: the same images"},
        {"no image", blank, rom, false, false, false, false,
         "a.bin and b.bin cannot be compared: a.bin holds no image"},
        {"no size known", rom, Image(100), false, false, false, false,
         "a.bin and b.bin cannot be compared: b.bin holds no image"},
    };
    for (const Case& c : cases) {
        const image::FileComparison r = image::compareFiles(c.a, c.b);
        EXPECT_EQ(r.comparable, c.comparable) << c.name;
        EXPECT_EQ(r.same, c.same) << c.name;
        EXPECT_EQ(r.lowersCompared, c.lowersCompared) << c.name;
        EXPECT_EQ(r.lowersDetailed, c.lowersDetailed) << c.name;
        const std::vector<std::string> lines = image::fileComparisonLines(r, "a.bin", "b.bin");
        EXPECT_EQ(lines.back(), c.last) << c.name << ":\n" << joinedLines(lines);
        EXPECT_EQ(lines[0].rfind("A: a.bin, ", 0), 0u) << c.name;
        EXPECT_EQ(lines[1].rfind("B: b.bin, ", 0), 0u) << c.name;
    }
    // The note is neither in the expected last line nor in what the loop checks of the first two,
    // so it needs a search of its own through the whole report.
    const image::FileComparison moved = image::compareFiles(chip(tune, blank), tune);
    const std::string text = joinedLines(image::fileComparisonLines(moved, "a.bin", "b.bin"));
    EXPECT_NE(text.find("note: A: the upper half 0x4000..0x7FFF, which the controller reads, is "
                        "blank"),
              std::string::npos)
        << text;
}

}  // namespace
