// verdict_test.cpp: the verdict room: the facts inspect reads, each bad read named with only the
// fixes that mend it, the objections to running a layout or a request, and the report's lines
// with its fix commands as the host's shell runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "support/bad_reads.h"
#include "support/made_up_image.h"
#include "support/sample_rom.h"

namespace {

namespace image = cuxsum::image;

TEST(Inspect, ReadsTheFacts) {
    std::vector<uint8_t> rom(image::kRomSize, 0xFF);
    rom[0x3FE9] = 0x36;
    rom[0x3FEA] = 0x5A;  // not BCD
    rom[0x3FEC] = 0x1A;
    rom[0x3FED] = 0x17;
    rom[0x3FFE] = 0x12;  // a reset vector below 0xC000
    rom[0x3FFF] = 0x34;
    const image::Inspection facts = image::inspect(rom);
    ASSERT_EQ(facts.roms.size(), 1u);
    EXPECT_FALSE(facts.roms[0].tuneIsBcd);
    EXPECT_EQ(facts.roms[0].ident, 0x1A17) << "the ident is the big-endian word";
    EXPECT_EQ(facts.roms[0].resetVector, 0x1234);
    EXPECT_FALSE(facts.roms[0].resetVectorInRom);
    EXPECT_FALSE(facts.roms[0].plausible());
    EXPECT_FALSE(facts.ok);
    EXPECT_TRUE(facts.fixes.empty()) << "no command makes this an image";

    const image::RunOutcome fixed =
        image::runSettled(image::builtInPlugin(), rom, image::findLayout("rom16")->request);
    EXPECT_FALSE(image::inspect(fixed.after).ok) << "its sum is right, but it is no image";
}

// Made-up images in the shape of a tune: maps of pseudo-random bytes, tune R3652, ident 1A5C
// (0x1A high, as in every known tune), nine vectors into the ROM (the reset vector 0xC000), a
// wrong fixer.
std::vector<uint8_t> tuneImage(uint8_t seed) {
    std::vector<uint8_t> rom(image::kRomSize, 0xFF);
    for (size_t i = 0; i < 0x3000; ++i) rom[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 7));
    const uint8_t tail[] = {0x36, 0x52, 0x00, 0x1A, 0x5C, 0xC1, 0x20, 0xC1, 0x40, 0xC1, 0x60, 0xC1,
                            0x80, 0xC1, 0xA0, 0xC1, 0xC0, 0xC1, 0xE0, 0xC2, 0x00, 0xC0, 0x00};
    std::copy(std::begin(tail), std::end(tail), rom.begin() + 0x3FE9);
    return rom;
}

// A second tune: other data, and a tune number of its own (R3661).
std::vector<uint8_t> otherTune(uint8_t seed) {
    std::vector<uint8_t> rom = tuneImage(seed);
    rom[image::kTuneNumberOffset + 1] = 0x61;
    return rom;
}

std::vector<uint8_t> settled(const std::vector<uint8_t>& bytes) {
    const image::Layout* layout = image::layoutForSize(bytes.size());
    return image::runSettled(image::builtInPlugin(), bytes, layout->request).after;
}

std::vector<uint8_t> joined(const std::vector<uint8_t>& lower, const std::vector<uint8_t>& upper) {
    std::vector<uint8_t> bytes = lower;
    bytes.insert(bytes.end(), upper.begin(), upper.end());
    return bytes;
}

// As a programmer that swaps the bytes of each pair reads it.
std::vector<uint8_t> swappedPairs(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Read a byte late (the first byte lost, the last an erased one) or early (the other way).
std::vector<uint8_t> late(std::vector<uint8_t> bytes) {
    bytes.erase(bytes.begin());
    bytes.push_back(0xFF);
    return bytes;
}

std::vector<uint8_t> early(std::vector<uint8_t> bytes) {
    bytes.pop_back();
    bytes.insert(bytes.begin(), 0xFF);
    return bytes;
}

std::vector<uint8_t> withEdits(std::vector<uint8_t> bytes, std::vector<uint32_t> offsets) {
    for (uint32_t at : offsets) bytes[at] ^= 0x5A;
    return bytes;
}

TEST(Inspect, NamesEachBadReadAndOnlyTheFixesThatMendIt) {
    const std::vector<uint8_t> good = settled(tuneImage(5));
    const std::vector<uint8_t> bad = tuneImage(5);
    const std::vector<uint8_t> other = otherTune(77);  // its sum wrong too
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF), zeros(image::kRomSize, 0x00);
    const std::vector<uint8_t> chip = settled(joined(blank, bad));
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 300; ++i) many.push_back(0x100 + i);
    const std::vector<uint8_t> staleChip =
        joined(withEdits(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x4000),
                         {0x0123, 0x1000, 0x1001}),
               std::vector<uint8_t>(chip.begin() + 0x4000, chip.end()));
    std::vector<uint8_t> otherData(image::kRomSize, 0x00);  // no image: its tail all zeros
    std::fill(otherData.begin(), otherData.begin() + 0x101, 0x11);
    std::vector<uint8_t> lowerFixer = chip;
    lowerFixer[image::kFixerOffset] ^= 1;

    using K = image::ProblemKind;
    using L = image::LowerHalf;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        image::LowerHalf lower;
        std::vector<image::ProblemKind> problems;
        std::vector<std::string> fixLines;  // for the file t.bin
    };
    const Case cases[] = {
        {"right image", good, L::kNone, {}, {}},
        {"wrong sum",
         bad,
         L::kNone,
         {K::kSum},
         {"fix it with: cuxsum apply t.bin --output t-fixed.bin"}},
        {"blank read", blank, L::kNone, {K::kBlank}, {}},
        {"all zeros", zeros, L::kNone, {K::kBlank}, {}},
        {"swapped pairs",
         swappedPairs(good),
         L::kNone,
         {K::kSwapped, K::kResetVector, K::kTuneNumber},
         {}},
        {"a byte late",
         late(good),
         L::kNone,
         {K::kShifted, K::kResetVector, K::kTuneNumber, K::kSum},
         {}},
        {"a byte early",
         early(good),
         L::kNone,
         {K::kShifted, K::kResetVector, K::kTuneNumber, K::kSum},
         {}},
        {"chip, blank below", joined(blank, good), L::kBlank, {}, {}},
        {"chip, zeros below, wrong sum",
         joined(zeros, bad),
         L::kBlank,
         {K::kSum},
         {"fix it with: cuxsum apply t.bin --output t-fixed.bin"}},
        {"chip, copy below", chip, L::kCopy, {}, {}},
        {"chip, the lower fixer stale",
         lowerFixer,
         L::kDifferent,
         {K::kStaleFixer},
         {"fix it with: cuxsum apply t.bin --output t-fixed.bin"}},
        {"chip, copy out of date",
         staleChip,
         L::kStale,
         {K::kStaleCopy},
         {"fix it with: cuxsum stack t.bin --half upper --output t-fixed.bin",
          "  (refreshes the copy from the upper half, the image the controller reads)",
          "or: cuxsum stack t.bin --half lower --output t-fixed.bin",
          "  (takes the lower half as the newer image: it moves up, and the copy follows)"}},
        // The same tune and ident in both halves: a copy out of date however large the edit.
        {"chip, 300 bytes differ",
         joined(withEdits(good, many), good),
         L::kStale,
         {K::kStaleCopy},
         {"fix it with: cuxsum stack t.bin --half upper --output t-fixed.bin",
          "  (refreshes the copy from the upper half, the image the controller reads)",
          "or: cuxsum stack t.bin --half lower --output t-fixed.bin",
          "  (takes the lower half as the newer image: it moves up, and the copy follows)"}},
        {"chip, 300 bytes and the tune number differ",
         joined(withEdits(otherTune(5), many), good),
         L::kDifferent,
         {K::kSum},
         {"fix it with: cuxsum apply t.bin --method 0 --start 0x0000 --end 0x3FFF --store 0x3FEB "
          "--output t-fixed.bin"}},
        {"chip, two tunes",
         joined(other, bad),
         L::kDifferent,
         {K::kSum, K::kSum},
         {"fix it with: cuxsum apply t.bin --method 0 --start 0x4000 --end 0x7FFF --store 0x7FEB "
          "--output t-fixed.bin && cuxsum apply t-fixed.bin --method 0 --start 0x0000 --end "
          "0x3FFF --store 0x3FEB"}},
        {"chip, image below a blank half",
         joined(bad, blank),
         L::kMisplaced,
         {K::kMisplaced, K::kSum},
         {"fix it with: cuxsum stack t.bin --half lower --output t-fixed.bin",
          "  (moves the image up into the upper half, which the controller reads, and copies it "
          "down)"}},
        {"chip, swapped image below a blank half",
         joined(swappedPairs(good), blank),
         L::kMisplaced,
         {K::kMisplaced, K::kSwapped, K::kResetVector, K::kTuneNumber},
         {}},
        {"chip, both halves blank", joined(blank, zeros), L::kBlank, {K::kBlank}, {}},
        {"27C512 read of a right chip",
         joined(chip, chip),
         L::kCopy,
         {K::kDoubled},
         {"fix it with: cuxsum extract t.bin --chip --output t-chip.bin",
          "  (takes the 32 KiB chip out of the 64 KiB read)"}},
        {"27C512 read of a chip whose sum is wrong",
         joined(joined(blank, bad), joined(blank, bad)),
         L::kBlank,
         {K::kDoubled, K::kSum},
         {"fix it with: cuxsum extract t.bin --chip --output t-chip.bin && cuxsum apply "
          "t-chip.bin --output t-chip-fixed.bin",
          "  (takes the 32 KiB chip out of the 64 KiB read)"}},
        {"27C512 read of a swapped chip",
         joined(swappedPairs(chip), swappedPairs(chip)),
         L::kCopy,
         {K::kDoubled, K::kSwapped, K::kResetVector, K::kTuneNumber},
         {"take the chip out with: cuxsum extract t.bin --chip --output t-chip.bin"}},
        {"blank 64 KiB", std::vector<uint8_t>(0x10000, 0xFF), L::kCopy, {K::kBlank}, {}},
    };
    for (const Case& c : cases) {
        const image::Inspection r = image::inspect(c.bytes);
        EXPECT_EQ(r.lower, c.lower) << c.name << ": " << image::lowerHalfName(r.lower);
        std::vector<image::ProblemKind> kinds;
        for (const image::Problem& problem : r.problems) kinds.push_back(problem.kind);
        EXPECT_EQ(kinds, c.problems) << c.name << ": " << image::problemSummary(r);
        EXPECT_EQ(r.ok, c.problems.empty()) << c.name;
        EXPECT_EQ(image::fixLines(r, "t.bin", image::HostStyle::kPosix), c.fixLines) << c.name;
    }
}

// Every stuck data bit, every address-line swap, inversion or stuck line and every erased
// 256-byte block of a known tune: the read is never called right, and no fix writes it.
std::vector<std::pair<std::string, std::vector<uint8_t>>> badReadsOf(
    const std::vector<uint8_t>& tune) {
    namespace test = cuxsum::test;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> reads;
    for (int bit = 0; bit < 8; ++bit) {
        for (int value = 0; value < 2; ++value) {
            reads.push_back({"D" + std::to_string(bit) + "=" + std::to_string(value),
                             test::stuckDataBit(tune, bit, value)});
        }
    }
    for (int a = 0; a < 14; ++a) {
        reads.push_back({"A" + std::to_string(a) + " inverted", test::invertedLine(tune, a)});
        for (int value = 0; value < 2; ++value) {
            reads.push_back({"A" + std::to_string(a) + "=" + std::to_string(value),
                             test::stuckLine(tune, a, value)});
        }
        for (int b = a + 1; b < 14; ++b) {
            reads.push_back({"A" + std::to_string(a) + "/A" + std::to_string(b),
                             test::swappedLines(tune, a, b)});
        }
    }
    for (uint32_t at = 0; at < image::kRomSize; at += 0x100) {
        for (const uint8_t byte : {uint8_t{0xFF}, uint8_t{0x00}}) {
            reads.push_back({"block " + image::hexAddress(at) + " " + image::hexByte(byte),
                             test::erasedBlock(tune, at, byte)});
        }
    }
    reads.push_back({"inverted", test::inverted(tune)});
    return reads;
}

TEST(Inspect, ABadReadOfAKnownTuneGetsNoFixAndAnIntactHalfIsTheFix) {
    const auto catalogue = cuxsum::test::madeUpCatalogue();
    const std::vector<uint8_t> tune = cuxsum::test::madeUpImage();
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF);
    for (const auto& [name, read] : badReadsOf(tune)) {
        const image::Inspection alone = image::inspect(read, catalogue->catalogue());
        EXPECT_FALSE(alone.ok) << name;
        EXPECT_TRUE(alone.fixes.empty()) << name << ": " << image::problemSummary(alone);
        EXPECT_FALSE(alone.roms.front().plausible()) << name;
        // Over a blank half or a copy of itself, the chip holds nothing to keep.
        EXPECT_TRUE(image::inspect(joined(blank, read), catalogue->catalogue()).fixes.empty())
            << name;
        EXPECT_TRUE(image::inspect(joined(read, read), catalogue->catalogue()).fixes.empty())
            << name;
        // The upper half read badly over an intact copy: the copy moves up.
        const image::Inspection overCopy =
            image::inspect(joined(tune, read), catalogue->catalogue());
        EXPECT_EQ(image::fixLines(overCopy, "t.bin", image::HostStyle::kPosix),
                  (std::vector<std::string>{
                      "fix it with: cuxsum stack t.bin --half lower --output t-fixed.bin",
                      "  (takes the intact lower half into the upper half, which the controller "
                      "reads, and copies it down: the upper half read badly)"}))
            << name << ": " << image::problemSummary(overCopy);
        if (name == "block 0x0000 0xFF") {
            EXPECT_NE(image::problemSummary(overCopy).find("(the first at 0x4000..0x40FF)"),
                      std::string::npos)
                << image::problemSummary(overCopy);
        }
        // A copy read badly under the right image: the copy is made again from it.
        const image::Inspection underRight =
            image::inspect(joined(read, tune), catalogue->catalogue());
        EXPECT_EQ(image::fixLines(underRight, "t.bin", image::HostStyle::kPosix).front(),
                  "fix it with: cuxsum stack t.bin --half upper --output t-fixed.bin")
            << name << ": " << image::problemSummary(underRight);
    }
}

TEST(OddReads, AreExplainedAndTheImageTakenOut) {
    const std::vector<uint8_t> tune = settled(tuneImage(5));
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF);
    const auto cut = [](const std::vector<uint8_t>& bytes, size_t length) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length));
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;  // "" for none
        bool takenOut;
    };
    const Case cases[] = {
        {"a quarter at the top", joined(joined(blank, blank), joined(blank, tune)),
         "a 27C512 read whose only image is at 0xC000..0xFFFF, the rest blank", true},
        {"a quarter at the start", joined(joined(tune, blank), joined(blank, blank)),
         "a 27C512 read whose only image is at 0x0000..0x3FFF", true},
        {"two quarters", joined(joined(tune, blank), joined(blank, tune)), "", false},
        {"cut short", cut(tune, 16000), "384 bytes short of a 16 KiB image", false},
        {"padded", joined(tune, std::vector<uint8_t>(512, 0xFF)),
         "a 16 KiB image at 0x0000..0x3FFF with 512 bytes more after it", true},
        {"a header", joined(std::vector<uint8_t>(512, 0x00), tune),
         "a 16 KiB image at 0x0200..0x41FF with 512 bytes before it", true},
        {"1 byte", {0x01}, "", false},
        {"far too long", std::vector<uint8_t>(0x6000, 0xFF), "", false},
    };
    for (const Case& c : cases) {
        const std::string text = image::oddReadText(c.bytes);
        EXPECT_EQ(text.empty(), c.text[0] == '\0') << c.name << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(image::inspectRefusal(c.bytes).find(c.text), std::string::npos) << c.name;
        EXPECT_EQ(image::oddReadFix(c.bytes).size(), c.takenOut ? 1u : 0u) << c.name;
        if (!c.takenOut) continue;
        const image::Extraction taken = image::extractImage(c.bytes, image::HalfChoice::kImage);
        EXPECT_TRUE(taken.ok && taken.image == tune) << c.name << ": " << taken.reason;
    }
}

TEST(Inspect, AStaleCopyNamesWhereItDiffers) {
    const std::vector<uint8_t> chip =
        settled(joined(std::vector<uint8_t>(0x4000, 0xFF), tuneImage(5)));
    std::vector<uint32_t> edits{0x0123, 0x1000, 0x1001, 0x2000, 0x2002, 0x3000};
    std::vector<uint8_t> stale = chip;
    for (uint32_t at : edits) stale[at] ^= 0x0F;
    stale[image::kFixerOffset] ^= 0x0F;  // the fixer does not count against the limit
    const image::Inspection r = image::inspect(stale);
    ASSERT_EQ(r.lower, image::LowerHalf::kStale);
    EXPECT_EQ(r.staleBytes, 6u);
    EXPECT_EQ(r.differingBytes, 7u);
    ASSERT_EQ(r.staleRuns.size(), 5u);
    EXPECT_EQ(r.staleRuns[1].first, 0x1000u);
    EXPECT_EQ(r.staleRuns[1].last, 0x1001u);
    EXPECT_EQ(r.problems.front().text,
              "the lower half is a copy of the upper half out of date: 6 bytes differ outside the "
              "fixer, at 0x0123, 0x1000..0x1001, 0x2000, 0x2002 and 1 more; the controller reads "
              "the upper half");

    // Up to the limit it is a copy whatever the lower half's tune; one byte more, a copy only
    // while the tune number and ident are the upper half's.
    std::vector<uint8_t> atLimit = chip, overLimit = chip;
    for (uint32_t i = 0; i <= image::kStaleCopyLimit; ++i) {
        if (i + 1 < image::kStaleCopyLimit) atLimit[0x100 + i] ^= 1;
        overLimit[0x100 + i] ^= 1;
    }
    atLimit[image::kTuneNumberOffset + 1] = 0x61;  // the 256th byte
    EXPECT_EQ(image::inspect(atLimit).lower, image::LowerHalf::kStale);
    EXPECT_EQ(image::inspect(overLimit).lower, image::LowerHalf::kStale);
    const std::vector<std::string> lines =
        image::inspectionLines(image::inspect(overLimit), "t.bin", image::HostStyle::kPosix);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "lower half 0x0000..0x3FFF: a copy of the upper half out of date at 257 "
                        "bytes outside the fixer (its tune number and ident are the upper "
                        "half's)"),
              lines.end());
    std::vector<uint8_t> otherIdent = overLimit;
    otherIdent[image::kIdentOffset + 1] ^= 1;
    EXPECT_EQ(image::inspect(otherIdent).lower, image::LowerHalf::kDifferent);
}

TEST(Objections, LayoutsAndRequestsRunOnlyOnWhatCanBeAnImage) {
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF);
    const std::vector<uint8_t> bad = tuneImage(5);
    const image::Layout& rom16 = *image::findLayout("rom16");
    const image::Layout& chip32 = *image::findLayout("chip32");
    std::vector<uint8_t> stale = settled(joined(blank, bad));
    stale[0x0200] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const image::Layout* layout;
        const char* objection;  // a phrase it holds; "" for none
    };
    const Case cases[] = {
        {"a tune", bad, &rom16, ""},
        {"a blank read", blank, &rom16, "the image is blank (all 0xFF)"},
        {"a swapped read", swappedPairs(settled(bad)), &rom16, "look swapped in pairs"},
        {"a chip over a blank half", joined(blank, bad), &chip32, ""},
        {"a chip over a stale copy", stale, &chip32, "out of date at 1 byte"},
        {"a chip over a second tune", joined(otherTune(77), bad), &chip32, "holds other data"},
        {"the image below a blank half", joined(bad, blank), &chip32,
         "the image is in the lower half"},
        {"both halves blank", joined(blank, blank), &chip32, "the upper image is blank"},
    };
    for (const Case& c : cases) {
        const std::string objection = image::layoutObjection(c.bytes, *c.layout);
        EXPECT_EQ(objection.empty(), c.objection[0] == '\0') << c.name << ": " << objection;
        EXPECT_NE(objection.find(c.objection), std::string::npos) << c.name << ": " << objection;
    }
    // A bin stack by addresses over what the chip32 layout would not overwrite either.
    struct Overwrite {
        const char* name;
        std::vector<uint8_t> bytes;
        image::Request request;
        const char* objection;
    };
    const image::Request wholeStack{1, 0x4000, 0x7FFF, 0x7FEB, 8};
    const Overwrite overwrites[] = {
        {"a second image", joined(otherTune(77), bad), wholeStack, "holds an image of its own"},
        {"a stale copy", stale, wholeStack, "holds a copy of the upper half out of date"},
        {"the image under a blank half", joined(bad, blank), wholeStack, "holds the image itself"},
        {"a blank half", joined(blank, bad), wholeStack, ""},
        {"the copy", settled(joined(blank, bad)), wholeStack, ""},
        {"method 0", joined(otherTune(77), bad), {0, 0x4000, 0x7FFF, 0x7FEB, 8}, ""},
    };
    for (const Overwrite& c : overwrites) {
        const std::string objection = image::overwriteObjection(c.bytes, c.request);
        EXPECT_EQ(objection.empty(), c.objection[0] == '\0') << c.name << ": " << objection;
        EXPECT_NE(objection.find(c.objection), std::string::npos) << c.name << ": " << objection;
    }
    // With addresses only the images the request touches count.
    const std::vector<uint8_t> belowBlank = joined(bad, blank);
    EXPECT_EQ(image::plausibilityObjection(belowBlank, {0, 0, 0x3FFF, 0x3FEB, 8}), "");
    EXPECT_EQ(
        image::plausibilityObjection(belowBlank, {0, 0x4000, 0x7FFF, 0x7FEB, 8}),
        "the image 0x4000..0x7FFF is blank (all 0xFF): the read failed, or the half is empty");
    EXPECT_NE(image::plausibilityObjection(belowBlank, {0, 0, 0x100, 0x7FEB, 8}), "")
        << "a checksum stored in the blank half touches it";
    EXPECT_EQ(image::plausibilityObjection(std::vector<uint8_t>(0x5000, 0xFF), {0, 0, 1, 2, 8}), "")
        << "other sizes are the user's own";
}

TEST(FixCommands, WriteBesideTheReadAndKeepOptionLikeNamesFiles) {
    const image::FixCommand fix{"apply", image::FixFile::kRead, {}, image::FixFile::kFixed, ""};
    const image::FixCommand then{
        "apply", image::FixFile::kFixed, {"--method", "0"}, image::FixFile::kNone, ""};
    const image::FixCommand out = image::takeChipOut();
    struct Case {
        const char* name;
        image::HostStyle style;
        const image::FixCommand* command;
        const char* line;
    };
    const auto posix = image::HostStyle::kPosix;
    const auto windows = image::HostStyle::kWindows;
    const Case cases[] = {
        {"tune.bin", posix, &fix, "cuxsum apply tune.bin --output tune-fixed.bin"},
        {"tune", posix, &fix, "cuxsum apply tune --output tune-fixed.bin"},
        {".bin", posix, &fix, "cuxsum apply .bin --output .bin-fixed.bin"},
        {"dir.d/tune", posix, &fix, "cuxsum apply dir.d/tune --output dir.d/tune-fixed.bin"},
        {"my tune.bin", windows, &fix,
         "cuxsum apply \"my tune.bin\" --output \"my tune-fixed.bin\""},
        {"C:\\v1.2\\tune", windows, &fix,
         "cuxsum apply C:\\v1.2\\tune --output C:\\v1.2\\tune-fixed.bin"},
        {"-x.bin", posix, &fix, "cuxsum apply --output ./-x-fixed.bin -- -x.bin"},
        {"-x.bin", posix, &then, "cuxsum apply --method 0 -- -x-fixed.bin"},
        {"--json", windows, &fix, "cuxsum apply --output ./--json-fixed.bin -- --json"},
        {"-", posix, &fix, "cuxsum apply - --output IMAGE-fixed.bin <IMAGE"},
        {"-", posix, &then, "cuxsum apply IMAGE-fixed.bin --method 0"},
        {"big.bin", posix, &out, "cuxsum extract big.bin --chip --output big-chip.bin"},
        // A programmer's text file keeps its extension, and so its format.
        {"tune.hex", posix, &fix, "cuxsum apply tune.hex --output tune-fixed.hex"},
        {"chip.S28", posix, &out, "cuxsum extract chip.S28 --chip --output chip-chip.S28"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::fixCommandLine(*c.command, c.name, c.style), c.line) << c.name;
    }
    EXPECT_EQ(image::fixArguments(fix, "-x.bin", posix),
              (std::vector<std::string>{"cuxsum", "apply", "--output", "./-x-fixed.bin", "--",
                                        "-x.bin"}));
}

// The 16-bit sum of all bytes, as four hex digits, counted here without the library.
std::string sum16Of(const std::vector<uint8_t>& bytes) {
    unsigned total = 0;
    for (uint8_t byte : bytes) total += byte;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", total & 0xFFFF);
    return text;
}

TEST(InspectionLines, NameTheFactsAndTheFix) {
    const std::vector<uint8_t> rom = cuxsum::test::sampleRom();
    const std::string sum16 = sum16Of(rom);
    const std::vector<std::string> lines =
        image::inspectionLines(image::inspect(rom), "a b.bin", image::HostStyle::kPosix);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "a b.bin: 16384 bytes, a 16 KiB image");
    EXPECT_EQ(lines[2], "image 0x0000..0x3FFF:");
    const auto has = [&](const std::string& line) {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("  tune number at 0x3FE9: R3652 (0x36 0x52)"));
    EXPECT_TRUE(has("  fixer at 0x3FEB: 0x00"));
    EXPECT_TRUE(has("  reset vector at 0x3FFE: 0xC000, inside 0xC000..0xFFFF"));
    EXPECT_TRUE(has("  ident at 0x3FEC..0x3FED: 07FF"));
    EXPECT_TRUE(has("16-bit sum of the file: 0x" + sum16 + " (the checksum a programmer shows)"));
    EXPECT_EQ(lines.back(), "fix it with: cuxsum apply 'a b.bin' --output 'a b-fixed.bin'");

    const image::RunOutcome fixed =
        image::runSettled(image::builtInPlugin(), rom, image::findLayout("rom16")->request);
    const std::vector<std::string> after =
        image::inspectionLines(image::inspect(fixed.after), "a b.bin", image::HostStyle::kPosix);
    EXPECT_EQ(after.back(), "a b.bin: OK");
}

}  // namespace
