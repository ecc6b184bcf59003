// run_test.cpp: the run room over the built-in plug-in: how many calls settle an image, a change
// outside the places a request may write, and where two images differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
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
        std::vector<uint8_t> again = settled.after;
        const image::RunOutcome once =
            image::runOnceInPlace(image::builtInPlugin(), settled.after, again.data(), c.request);
        EXPECT_EQ(once.changingCalls, 0) << c.name;
        EXPECT_EQ(cuxsum::test::firstDifference(again, settled.after), "") << c.name;
    }
}

TEST(SettledRun, OnlyTheKnownPlugInSkipsTheConfirmingCall) {
    struct Case {
        const char* name;
        image::Request request;
        int knownCalls;  // a loaded plug-in's run makes one call more: the one that confirms
    };
    const Case cases[] = {
        {"method 0, 8 bits inside: the first call is final", {0, 0x4000, 0x7FFF, 0x6000, 8}, 1},
        {"method 0, 8 bits outside", {0, 0x4000, 0x5000, 0x6000, 8}, 2},
        {"method 0, 16 bits inside", {0, 0x4000, 0x7FFF, 0x6000, 16}, 3},
        {"method 1, 8 bits inside", {1, 0x4000, 0x7FFF, 0x7FEB, 8}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image::PluginFunctions loaded = image::builtInPlugin();
        loaded.known = false;
        const image::RunOutcome known =
            image::runSettled(image::builtInPlugin(), patternedChip(), c.request);
        const image::RunOutcome watched = image::runSettled(loaded, patternedChip(), c.request);
        EXPECT_TRUE(known.settled);
        EXPECT_TRUE(watched.settled);
        EXPECT_EQ(known.calls, c.knownCalls);
        EXPECT_EQ(watched.calls, c.knownCalls + (c.knownCalls == 1 ? 1 : 0));
        EXPECT_EQ(cuxsum::test::firstDifference(known.after, watched.after), "");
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

// A plug-in that writes its checksum byte and also flips the byte at kStrayAt: its damage.
constexpr uint32_t kStrayAt = 0x5123;
CuxsumResult CUXSUM_CALL scribble(const ChecksumCalculation* c) {
    c->data[c->storeAddress] = 0x5A;
    c->data[kStrayAt] ^= 1;
    return CUXSUM_S_OK;
}

// Tells the parts written as the page map would, or that it cannot tell.
class KnownParts : public image::WrittenParts {
  public:
    KnownParts(bool known, std::vector<cuxsum::ByteRange> parts)
        : known_(known), parts_(std::move(parts)) {}
    bool find(std::vector<cuxsum::ByteRange>* parts) const override {
        *parts = parts_;
        return known_;
    }

  private:
    bool known_;
    std::vector<cuxsum::ByteRange> parts_;
};

TEST(SettledRun, InPlaceAStrayChangeIsFoundWhereverTheWritesAreKnownToBe) {
    image::PluginFunctions plugin = image::builtInPlugin();
    plugin.calculate = scribble;
    const image::Request request{0, 0x4000, 0x7FFF, 0x7FEB, 8};
    struct Case {
        const char* name;
        const image::WrittenParts* written;
        bool found;
    };
    const KnownParts thePages(true, {{0x5000, 0x6000}, {0x7000, 0x8000}});
    const KnownParts cannotTell(false, {});
    const KnownParts onlyTheStore(true, {{0x7000, 0x8000}});
    const Case cases[] = {
        {"no account of the writes: all compared", nullptr, true},
        {"the pages written", &thePages, true},
        {"an account that cannot tell: all compared", &cannotTell, true},
        // The owner's account is trusted: a page it says was not written is not read.
        {"an account without the stray page", &onlyTheStore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> original = patternedChip();
        std::vector<uint8_t> working = original;
        const image::RunOutcome outcome =
            image::runSettledInPlace(plugin, original, working.data(), request, c.written);
        EXPECT_EQ(outcome.strayChange, c.found);
        if (c.found) {
            EXPECT_EQ(outcome.strayOffset, kStrayAt);
            EXPECT_EQ(outcome.calls, 1);
        }
        EXPECT_TRUE(outcome.after.empty()) << "in place: the working bytes are the result";
        EXPECT_EQ(working[0x7FEB], 0x5A);
    }
}

TEST(StrayChange, TheWritablePlacesInsideAPartAreNoStray) {
    std::vector<uint8_t> before(0x8000, 0x11), after = before;
    const image::Request request{1, 0x4000, 0x7FFF, 0x7FEB, 8};
    after[0x7FEB] = 0x22;  // the store place
    after[0x0100] = 0x33;  // the region's lower copy
    const std::vector<cuxsum::ByteRange> within{{0x0000, 0x1000}, {0x7000, 0x8000}};
    uint32_t offset = 0;
    EXPECT_FALSE(image::findStrayChange(before, after, request, &offset, &within));
    after[0x7FEC] = 0x44;  // just past the store place
    EXPECT_TRUE(image::findStrayChange(before, after, request, &offset, &within));
    EXPECT_EQ(offset, 0x7FECu);
}

TEST(Differences, CountEveryDifferingByteAndNameTheFirst) {
    // Past one block of the fast pass, so that a block that agrees is passed over whole.
    constexpr size_t kSize = 3 * 64 * 1024 + 17;
    const std::vector<uint8_t> a(kSize, 0x11);
    struct Case {
        const char* name;
        std::vector<size_t> changed;  // offsets changed in b, the first first
        size_t bSize;
    };
    const Case cases[] = {
        {"the same", {}, kSize},
        {"the first byte", {0}, kSize},
        {"the last byte", {kSize - 1}, kSize},
        {"in two blocks", {0x1FFFF, 0x20000, 0x20001, kSize - 2}, kSize},
        {"a shorter b: its length is compared", {5}, 100},
        {"a longer b: past a's end nothing counts", {7, kSize + 3}, kSize + 10},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(c.bSize, 0x11);
        for (size_t at : c.changed) b[at] = 0x22;
        const image::Differences d = image::differences(a, b);
        size_t expected = 0;
        for (size_t at : c.changed) expected += at < a.size() ? 1 : 0;
        EXPECT_EQ(d.count, expected) << c.name;
        if (!c.changed.empty()) {
            EXPECT_EQ(d.first, c.changed.front()) << c.name;
        }
        EXPECT_EQ(image::differences(b, a).count, d.count) << c.name << ", the other way";
    }
}

}  // namespace
