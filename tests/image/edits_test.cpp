// edits_test.cpp: each form of edit changes exactly the bytes the facts say, on a 16 KiB image
// and in both halves of a chip, with the checksum right after it; refusals change nothing; the
// maps' CSV reads back to what it was written from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/edits.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;
using cuxsum::test::madeUpImage;
using cuxsum::test::stackedChip;

constexpr uint32_t kMap1 = 0x0267, kMap2 = 0x0379, kMap3 = 0x048B, kMap4 = 0x059D, kMap5 = 0x06AF;
constexpr uint32_t kFixer = 0x3FEB;

std::vector<image::Edit> parsed(const std::vector<std::string>& words) {
    std::vector<image::Edit> edits;
    for (const std::string& word : words) {
        image::Edit edit;
        const std::string why = image::parseEdit(word, &edit);
        EXPECT_EQ(why, "") << word;
        edits.push_back(edit);
    }
    return edits;
}

// The edits made on a file as the tool makes them: on the image the controller reads, then the
// layout its size picks settled by the built-in plug-in. Empty when refused.
std::vector<uint8_t> editedFile(const std::vector<uint8_t>& file,
                                const std::vector<std::string>& words,
                                const std::vector<image::EditFile>& files = {}) {
    const uint32_t offset = file.size() == image::kChipSize ? image::kRomSize : 0;
    const image::EditOutcome outcome =
        image::applyEdits(image::imageAt(file, offset), parsed(words), files);
    if (!outcome.refusal.empty()) return {};
    std::vector<uint8_t> result = file;
    std::copy(outcome.image.begin(), outcome.image.end(), result.begin() + offset);
    const image::Layout* layout =
        image::findLayout(file.size() == image::kChipSize ? "chip32" : "rom16");
    const image::RunOutcome run =
        image::runSettled(image::builtInPlugin(), result, layout->request);
    EXPECT_EQ(run.result, 0);
    return run.after;
}

std::vector<uint8_t> bytesOf(const std::vector<uint8_t>& image, uint32_t at, uint32_t count) {
    return std::vector<uint8_t>(image.begin() + at, image.begin() + at + count);
}

// Cells of map 2, rows 3 to 5 and columns 4 to 9, each old * 1.05 to the nearest.
std::vector<uint8_t> map2BlockPlusFivePercent(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> cells = bytesOf(image, kMap2, 128);
    for (int row = 3; row <= 5; ++row) {
        for (int column = 4; column <= 9; ++column) {
            const int old = cells[static_cast<size_t>(row * 16 + column)];
            cells[static_cast<size_t>(row * 16 + column)] =
                static_cast<uint8_t>((old * 105 + 50) / 100);
        }
    }
    return cells;
}

TEST(EditForms, EachFormChangesExactlyTheBytesTheFactsSayAndTheChecksumIsRight) {
    const std::vector<uint8_t> rom = madeUpImage();
    struct Case {
        std::string edit;
        uint32_t at;
        std::vector<uint8_t> bytes;  // what the image holds there afterwards
    };
    const Case cases[] = {
        // 7,500,000 / 5800 = 1293.1: period 1293 (5800.46 RPM) is nearer than 1294 (5795.98).
        {"map1.rev_limit=5800", kMap1 + 0x10C, {0x05, 0x0D}},
        // 6100: 1229 gives 6102.52 RPM, 1230 gives 6097.56: 1230 is nearer.
        {"rpm_axis[0,0]=6100", 0x0800, {0x04, 0xCE}},
        // The axis's least RPM can be set: 115 is period 65217 (115.0007 RPM).
        {"rpm_axis[0,15]=115", 0x083C, {0xFE, 0xC1}},
        {"map2[3,7]=0x94", kMap2 + 3 * 16 + 7, {0x94}},
        {"map2[3,7]=148", kMap2 + 3 * 16 + 7, {0x94}},
        {"map2[3-5,4-9]+=5%", kMap2, map2BlockPlusFivePercent(rom)},
        {"map2=map5", kMap2, bytesOf(rom, kMap5, 128)},
        {"map3.block=map4.block", kMap3, bytesOf(rom, kMap4, 0x112)},
        {"base_idle=650", 0x0176, {0x02, 0x8A}},
        {"base_idle+=50.5", 0x0176, {0x02, 0x8B}},  // 650.5: a half, away from zero
        {"map5.multiplier*=2", kMap5 + 0x80, {0x46, 0x00}},
        {"map1.row_scaler-=1", kMap1 + 0x10A, {0x50}},
        {"map1.rev_limit_margin*=150%", kMap1 + 0x10B, {0x18}},
        {"map_lock=0xFF", 0x07C1, {0xFF}},
        {"tune_number=R3653", 0x3FE9, {0x36, 0x53}},
        {"ident=07FF", 0x3FEC, {0x07, 0xFF}},
    };
    for (const bool chip : {false, true}) {
        const std::vector<uint8_t> file = chip ? stackedChip(rom) : rom;
        const uint32_t base = chip ? image::kRomSize : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.edit + (chip ? " on a chip" : " on a 16 KiB image"));
            const std::vector<uint8_t> after = editedFile(file, {c.edit});
            ASSERT_EQ(after.size(), file.size());
            const std::vector<uint8_t> upper = image::imageAt(after, base);
            EXPECT_TRUE(image::inspect(after).ok) << image::problemSummary(image::inspect(after));
            EXPECT_EQ(bytesOf(upper, c.at, static_cast<uint32_t>(c.bytes.size())), c.bytes);
            // Nothing else but the fixer.
            for (uint32_t i = 0; i < image::kRomSize; ++i) {
                if ((i >= c.at && i < c.at + c.bytes.size()) || i == kFixer) continue;
                ASSERT_EQ(upper[i], rom[i]) << "at " << image::hexAddress(i);
            }
            if (chip) {
                EXPECT_EQ(image::imageAt(after, 0), upper) << "the bin stack";
            }
        }
    }
}

TEST(EditForms, EditsFollowEachOtherAndLinesShowWhatIsStored) {
    const std::vector<uint8_t> rom = madeUpImage();
    const image::EditOutcome outcome = image::applyEdits(
        rom, parsed({"map1.rev_limit=5801", "map2=map5", "map2[0,0]=5", "map2[0,0]*=0.5"}), {});
    ASSERT_EQ(outcome.refusal, "");
    ASSERT_EQ(outcome.done.size(), 4u);
    EXPECT_EQ(outcome.done[0].line,
              "map1.rev_limit=5801: 5000 RPM (period 0x05DC) -> 5800 RPM (period 0x050D); the "
              "nearest stored step to 5801 RPM");
    EXPECT_EQ(outcome.done[1].line, "map2=map5: 128 values copied from map5, 128 changed");
    EXPECT_EQ(outcome.image[kMap2 + 1], rom[kMap5 + 1]);
    EXPECT_EQ(outcome.image[kMap2], 3) << "2.5 rounds away from zero";
    EXPECT_EQ(outcome.done[3].line, "map2[0,0]*=0.5: 0x05 -> 0x03");
}

TEST(EditRefusals, WordsThatAreNoEditAreUsageErrors) {
    const struct {
        const char* word;
        const char* says;
    } cases[] = {
        {"map7=3", "'map7' names no table; near names: map0 map1"},
        {"map1.revlimit=5800", "near names: map1.rev_limit"},
        {"map2[8,0]=1", "map2 has rows 0-7 and columns 0-15, not [8,0]"},
        {"map2[3;7]=1", "cells are written [ROW,COL]"},
        {"map2=5%", "a percent goes with +=, -= or *="},
        {"map2[0,0]+=map5", "a copy takes a whole table with '='"},
        {"map2.block+=1", "map2.block is copied whole"},
        {"map2=map2.multiplier", "only a table of the same shape and unit is copied"},
        {"map2.rev_limit=map2.multiplier", "only a table of the same shape and unit"},
        {"tune_number+=1", "tune_number is only set"},
        {"tune_number=3653", "'3653' does not start with R"},
        {"base_idle=fast", "is neither a number"},
        {"base_idle=1.2345", "is neither a number"},
        {"map2.multiplier=@m.csv", "a CSV file holds a fuel map's cells"},
        {"base_idle", "is no edit"},
    };
    for (const auto& c : cases) {
        image::Edit edit;
        const std::string why = image::parseEdit(c.word, &edit);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.word << ": " << why;
    }
}

TEST(EditRefusals, AResultOutOfRangeOrAValueNotFoundOnceChangesNothing) {
    std::vector<uint8_t> rom = madeUpImage();
    const struct {
        const char* edit;
        const char* says;
    } cases[] = {
        {"map2[0,0]=256", "map2[0,0] would be 256, outside its range 0x00..0xFF"},
        {"map2[3-5,4-9]*=3", "outside its range 0x00..0xFF"},
        {"map1.rev_limit=8003", "8004 RPM (period 0x03A9), outside its range 1000..8000 RPM"},
        {"map1.rev_limit-=5000", "outside its range 1000..8000 RPM"},
        {"base_idle=100", "outside its range 300..2000 RPM"},
        // No 16-bit period is as slow as 114 RPM (0xFFFF is 114.4), and the range says so.
        {"rpm_axis[0,15]=114", "rpm_axis[0,15] would be 114 RPM, outside its range 115..8000 RPM"},
        {"start_rev_limit=5000",
         "start_rev_limit cannot be edited: its pattern is not in the code"},
        {"road_speed_limit=0x80", "its pattern is not in the code"},
    };
    for (const auto& c : cases) {
        // The last edit is refused, and with it the ones before: nothing is half made.
        const image::EditOutcome outcome =
            image::applyEdits(rom, parsed({"map2[1,1]=0", c.edit}), {});
        EXPECT_NE(outcome.refusal.find(c.says), std::string::npos) << outcome.refusal;
        EXPECT_EQ(outcome.image, rom) << c.edit;
        EXPECT_TRUE(outcome.done.empty());
    }
    // A pattern value where its pattern occurs once is edited there, and twice is ambiguous.
    const uint8_t code[] = {0xCC, 0x05, 0x6C, 0xFD, 0x20, 0x0C};
    std::copy(code, code + 6, rom.begin() + 0x08CE);
    image::EditOutcome once = image::applyEdits(rom, parsed({"start_rev_limit=5800"}), {});
    ASSERT_EQ(once.refusal, "");
    EXPECT_EQ(bytesOf(once.image, 0x08CF, 2), (std::vector<uint8_t>{0x05, 0x0D}));
    std::copy(code, code + 6, rom.begin() + 0x1000);
    const image::EditOutcome twice = image::applyEdits(rom, parsed({"start_rev_limit=5800"}), {});
    EXPECT_NE(twice.refusal.find("occurs 2 times"), std::string::npos) << twice.refusal;
    EXPECT_EQ(twice.image, rom);
}

TEST(EditRefusals, ACopyFromAnotherFileMustHaveTheSameLayout) {
    const std::vector<uint8_t> rom = madeUpImage();
    std::vector<uint8_t> other = rom;
    for (uint32_t i = 0; i < 128; ++i) other[kMap5 + i] = static_cast<uint8_t>(i);
    // From another image, and from the chip it is stacked in: the image the controller reads.
    for (const std::vector<uint8_t>& bytes : {other, stackedChip(other)}) {
        const image::EditOutcome copied =
            image::applyEdits(rom, parsed({"map2=other.bin:map5"}), {{"other.bin", bytes}});
        ASSERT_EQ(copied.refusal, "");
        EXPECT_EQ(bytesOf(copied.image, kMap2, 128), bytesOf(other, kMap5, 128));
    }
    // The layout used before R2666 keeps its maps elsewhere: its names mean other places.
    std::vector<uint8_t> early = other;
    for (uint32_t i = 0; i < 16; ++i) early[0x023F + i] = 0x10;
    const image::EditOutcome refused =
        image::applyEdits(rom, parsed({"map2=early.bin:map5"}), {{"early.bin", early}});
    EXPECT_NE(refused.refusal.find("early.bin has the layout used before R2666"), std::string::npos)
        << refused.refusal;
    EXPECT_EQ(refused.image, rom);
    const image::EditOutcome blank =
        image::applyEdits(rom, parsed({"map2=blank.bin:map5"}),
                          {{"blank.bin", std::vector<uint8_t>(image::kRomSize, 0xFF)}});
    EXPECT_NE(blank.refusal.find("blank.bin holds no image"), std::string::npos) << blank.refusal;
}

TEST(MapCsv, WhatIsWrittenReadsBackExactlyAndABadFileIsRefusedByLine) {
    const std::vector<uint8_t> rom = madeUpImage();
    const std::string csv = image::mapsCsv(rom);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "map0,6000,5000,4000,3750,3000,2500,2400,2000,1500,1250,1200,1000,800,600,400,200");
    // Every map of the six, taken by its name from the whole file: no byte changes.
    std::vector<std::string> words;
    for (int map = 0; map < 6; ++map) words.push_back("map" + std::to_string(map) + "=@m.csv");
    const image::EditOutcome same =
        image::applyEdits(rom, parsed(words), {{"m.csv", {csv.begin(), csv.end()}}});
    ASSERT_EQ(same.refusal, "");
    EXPECT_EQ(same.image, rom);

    // One map alone, changed in one cell, goes into the map the edit names.
    const size_t second = csv.find("\n\n") + 2;
    std::string one = csv.substr(0, second - 1);  // map0's nine lines
    std::vector<uint8_t> cells;
    ASSERT_EQ(image::readMapCsv(one, "map3", rom, &cells), "");
    EXPECT_EQ(cells, bytesOf(rom, 0, 128));
    // As a spreadsheet saves it: a UTF-8 byte order mark first, and CR LF line ends.
    std::string saved = "\xEF\xBB\xBF";
    for (char c : one) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cells.clear();
    ASSERT_EQ(image::readMapCsv(saved, "map3", rom, &cells), "");
    EXPECT_EQ(cells, bytesOf(rom, 0, 128));

    const auto refusal = [&](std::string text) {
        std::vector<uint8_t> ignored;
        return image::readMapCsv(text, "map0", rom, &ignored);
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = one;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string row3 = one.substr(one.find("\n3,") + 1, one.find("\n4,") - one.find("\n3,"));
    const std::string cell = row3.substr(2, row3.find(',', 2) - 2);
    EXPECT_NE(refusal(replaced("\n3," + cell + ",", "\n3,256,"))
                  .find("line 5, row 3, column 0: '256' is not a cell value 0..255"),
              std::string::npos);
    EXPECT_NE(refusal(replaced(row3, "")).find("has 7 rows, not 8"), std::string::npos);
    EXPECT_NE(refusal(replaced("\n3," + cell + ",", "\n3,")).find("line 5 has 16 fields, not 17"),
              std::string::npos);
    EXPECT_NE(refusal(replaced("map0,6000,", "map0,6100,"))
                  .find("column 0 is for '6100' RPM, where the image's axis has 6000 RPM"),
              std::string::npos);
    EXPECT_NE(refusal(replaced("\n3,", "\n4,")).find("line 5 is not row 3"), std::string::npos);
    EXPECT_NE(refusal(csv.substr(second)).find("it holds 5 maps and none is named map0"),
              std::string::npos);
    EXPECT_NE(refusal("1,2,3\n").find("line 1 comes before any header"), std::string::npos);
}

}  // namespace
