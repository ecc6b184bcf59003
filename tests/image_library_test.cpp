// image_library_test.cpp: the image library over the built-in plug-in: how many calls settle an
// image, what the guard rails object to, and the facts inspect reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum_builtin_plugin.h"
#include "cuxsum_image.h"
#include "support/record_bytes.h"

namespace {

namespace image = cuxsum::image;

// A chip whose every byte differs from its neighbours, so that each call's copy shows.
std::vector<uint8_t> patternedChip() {
    std::vector<uint8_t> chip(image::kChipSize);
    for (size_t i = 0; i < chip.size(); ++i) chip[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return chip;
}

TEST(SettledRun, TheWorstCasesTakeTheCallsTheyNeed) {
    struct Case {
        const char* name;
        image::Request request;
        int changingCalls;
    };
    const Case cases[] = {
        {"checksum outside the region", {0, 0x4000, 0x5000, 0x6000, 8}, 1},
        {"method 0, 8 bits inside", {0, 0x4000, 0x7FFF, 0x6000, 8}, 1},
        {"method 0, 16 bits inside", {0, 0x4000, 0x7FFF, 0x6000, 16}, 2},
        {"method 0, 32 bits inside", {0, 0x4000, 0x7FFF, 0x6000, 32}, 2},
        {"method 1, 8 bits inside", {1, 0x4000, 0x7FFF, 0x7FEB, 8}, 2},
        {"method 1, 16 bits inside", {1, 0x4000, 0x7FFF, 0x6000, 16}, 3},
        {"method 1, 32 bits inside", {1, 0x4000, 0x7FFF, 0x6000, 32}, 3},
        {"method 1, checksum in the lower copy", {1, 0x4000, 0x5000, 0x0800, 16}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> chip = patternedChip();
        const image::RunOutcome settled =
            image::runSettled(image::builtInPlugin(), chip, c.request);
        ASSERT_EQ(settled.result, CUXSUM_S_OK) << c.name;
        EXPECT_TRUE(settled.settled) << c.name;
        EXPECT_EQ(settled.changingCalls, c.changingCalls) << c.name;
        // One more call over the result changes nothing: what verify relies on.
        const image::RunOutcome again =
            image::runOnce(image::builtInPlugin(), settled.after, c.request);
        EXPECT_EQ(cuxsum::test::firstDifference(again.after, settled.after), "") << c.name;
    }
}

TEST(SettledRun, ARegionLongerThanTheStackGetsOneCall) {
    const image::Request wholeUpperHalf{1, 0x4000, 0x7FFF, 0x6000, 8};
    EXPECT_TRUE(image::canSettle(wholeUpperHalf)) << "exactly 0x4000 bytes still settle";
    image::Request longer = wholeUpperHalf;
    longer.end = 0x80FF;
    EXPECT_FALSE(image::canSettle(longer));
    const std::vector<uint8_t> bytes(0x8000 + 0x100, 0x11);
    const image::RunOutcome outcome = image::runSettled(image::builtInPlugin(), bytes, longer);
    EXPECT_EQ(outcome.calls, 1);
}

TEST(SettledRun, ARefusalKeepsTheTextAndTheImage) {
    const std::vector<uint8_t> chip = patternedChip();
    const image::RunOutcome outcome =
        image::runSettled(image::builtInPlugin(), chip, {1, 0x4000, 0x7FFF, 0x7FFF, 16});
    EXPECT_EQ(outcome.result, CUXSUM_E_INCORRECT_ADDRESS);
    EXPECT_EQ(outcome.text, "Checksum store address is beyond data size");
    EXPECT_EQ(cuxsum::test::firstDifference(outcome.after, chip), "");
}

TEST(GuardRails, ObjectionsNameWhatLivesThere) {
    struct Case {
        const char* name;
        uint64_t size;
        image::Request request;
        const char* storeText;    // "" for no objection
        const char* requestText;  // ""
    };
    const Case cases[] = {
        {"the fixer", 0x4000, {0, 0, 0x3FFF, 0x3FEB, 8}, "", ""},
        {"reset vector", 0x4000, {0, 0, 0x3FFF, 0x3FFE, 16}, "the vector table", ""},
        {"tune number, upper half", 0x8000, {1, 0x4000, 0x7FFF, 0x7FEA, 8}, "the tune number", ""},
        {"ident", 0x4000, {0, 0, 0x3FFF, 0x3FEC, 8}, "the ident byte", ""},
        {"32 bits up to the tune", 0x4000, {0, 0, 0x3000, 0x3FE5, 32}, "", ""},
        {"32 bits into the tune", 0x4000, {0, 0, 0x3000, 0x3FE6, 32}, "the tune number", ""},
        {"other sizes have no rails", 0x4001, {0, 0, 0x3FFF, 0x3FFE, 8}, "", ""},
        {"empty region", 0x100, {0, 5, 4, 0, 8}, "", "the region is empty"},
        {"long bin stack", 0x9000, {1, 0x4000, 0x8000, 0, 8}, "", "more than the bin stack's"},
        {"store in the copy", 0x9000, {1, 0x4000, 0x5000, 0x1000, 8}, "", "inside the lower copy"},
        {"store just below the copy", 0x9000, {1, 0x4100, 0x5000, 0x00FF, 8}, "", ""},
    };
    for (const Case& c : cases) {
        const std::string store = image::storePlaceObjection(c.size, c.request);
        const std::string request = image::requestObjection(c.request);
        EXPECT_EQ(store.empty(), c.storeText[0] == '\0') << c.name << ": " << store;
        EXPECT_NE(store.find(c.storeText), std::string::npos) << c.name << ": " << store;
        EXPECT_EQ(request.empty(), c.requestText[0] == '\0') << c.name << ": " << request;
        EXPECT_NE(request.find(c.requestText), std::string::npos) << c.name << ": " << request;
    }
}

TEST(Inspect, ReadsTheFactsAndJudgesTheHalves) {
    std::vector<uint8_t> rom(image::kRomSize, 0xFF);
    rom[0x3FE9] = 0x36;
    rom[0x3FEA] = 0x5A;  // not BCD
    rom[0x3FEC] = 0x42;
    rom[0x3FFE] = 0x12;  // a reset vector below 0xC000
    rom[0x3FFF] = 0x34;
    const image::Inspection facts = image::inspect(rom);
    ASSERT_EQ(facts.roms.size(), 1u);
    EXPECT_FALSE(facts.roms[0].tuneIsBcd);
    EXPECT_EQ(facts.roms[0].ident, 0x42);
    EXPECT_EQ(facts.roms[0].resetVector, 0x1234);
    EXPECT_FALSE(facts.roms[0].resetVectorInRom);
    EXPECT_FALSE(facts.ok);

    const image::RunOutcome fixed =
        image::runSettled(image::builtInPlugin(), rom, image::findLayout("rom16")->request);
    EXPECT_TRUE(image::inspect(fixed.after).ok) << "a bad reset vector is a note, not a fault";

    const image::RunOutcome chip = image::stackDump(image::builtInPlugin(), fixed.after);
    const image::Inspection stacked = image::inspect(chip.after);
    EXPECT_EQ(stacked.lower, image::LowerHalf::kCopy);
    EXPECT_TRUE(stacked.ok);

    std::vector<uint8_t> stale = chip.after;
    stale[image::kFixerOffset] ^= 1;
    const image::Inspection staleFacts = image::inspect(stale);
    EXPECT_TRUE(staleFacts.differsOnlyAtFixer);
    EXPECT_TRUE(image::lowerHalfMayBeOverwritten(staleFacts));
    EXPECT_FALSE(staleFacts.ok);
    stale[0x100] ^= 1;
    EXPECT_FALSE(image::lowerHalfMayBeOverwritten(image::inspect(stale)));
}

}  // namespace
