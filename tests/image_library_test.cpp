// image_library_test.cpp: the image library over the built-in plug-in: how many calls settle an
// image, what the guard rails object to, and the facts inspect reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cuxsum_builtin_plugin.h"
#include "cuxsum_image.h"
#include "support/record_bytes.h"

namespace {

namespace image = cuxsum::image;

// A chip whose every byte differs from its neighbours, so that each call's copy shows.
std::vector<uint8_t> patternedChip() {
    // With these steps neighbours differ by 7, or by 8 where a 256-byte page begins. The page
    // number in the sum also sets the two halves apart: offset 0 holds 0x00 and offset 0x4000
    // holds 0x40. A copy from the upper half to the lower therefore changes every byte it writes
    // and cannot go unnoticed.
    std::vector<uint8_t> chip(image::kChipSize);
    for (size_t i = 0; i < chip.size(); ++i) chip[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return chip;
}

// The number pinned is that of the calls that changed bytes, which depends on method, width and
// store place together. With the store place inside the region, method 1 needs one call more than
// method 0 at the same width, 2 against 1 for 8 bits and 3 against 2 for 16 or 32. With the store
// place outside the region, or in the lower copy, one is enough.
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
        // A failed result ends the whole test here, since the counts and bytes of such a run mean
        // nothing. The checks below only record a failure, so the remaining cases still run.
        ASSERT_EQ(settled.result, CUXSUM_S_OK) << c.name;
        EXPECT_TRUE(settled.settled) << c.name;
        EXPECT_EQ(settled.changingCalls, c.changingCalls) << c.name;
        // One more call over the result changes nothing: what verify relies on.
        const image::RunOutcome again =
            image::runOnce(image::builtInPlugin(), settled.after, c.request);
        EXPECT_EQ(cuxsum::test::firstDifference(again.after, settled.after), "") << c.name;
    }
}

// The limit is on the region's length with both ends counted. 0x4000 to 0x7FFF is 0x7FFF - 0x4000
// + 1 = 0x4000 bytes, the longest that settles, while an end of 0x80FF makes 0x4100.
TEST(SettledRun, ARegionLongerThanTheStackGetsOneCall) {
    const image::Request wholeUpperHalf{1, 0x4000, 0x7FFF, 0x6000, 8};
    EXPECT_TRUE(image::canSettle(wholeUpperHalf)) << "exactly 0x4000 bytes still settle";
    image::Request longer = wholeUpperHalf;
    longer.end = 0x80FF;
    EXPECT_FALSE(image::canSettle(longer));
    // 0x8100 bytes put the last offset at 0x80FF, exactly the region's end. The request thus stays
    // inside the data, and its length is the only reason for the single call.
    const std::vector<uint8_t> bytes(0x8000 + 0x100, 0x11);
    const image::RunOutcome outcome = image::runSettled(image::builtInPlugin(), bytes, longer);
    EXPECT_EQ(outcome.calls, 1);
}

// A 16-bit checksum at 0x7FFF would need offset 0x8000 for its second byte, one past the end of
// the chip. The plug-in's own message must come through in the outcome, and the bytes must come
// back as they went in.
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
// The region, method and width are ignored: only the store address matters. Because the stray byte
// is flipped with XOR, a second call would put it back, so the damage has to be looked for after
// the first call and not at the end of a series.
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
    // The parts are handed over in both cases, and the return value alone says whether they may be
    // relied on. A caller that gets false has to compare the whole image.
    bool find(std::vector<cuxsum::ByteRange>* parts) const override {
        *parts = parts_;
        return known_;
    }

  private:
    bool known_;
    std::vector<cuxsum::ByteRange> parts_;
};

// Four runs do the same damage and differ only in what the caller is told about the writes. This
// shows both sides of the bargain: a good account saves reading, and with none the search falls
// back to the whole image.
TEST(SettledRun, InPlaceAStrayChangeIsFoundWhereverTheWritesAreKnownToBe) {
    image::PluginFunctions plugin = image::builtInPlugin();
    // Only the calculation is replaced, in this test's own copy of the function table. The other
    // entries stay those of the built-in plug-in.
    plugin.calculate = scribble;
    // Method 0 with 8 bits leaves 0x7FEB as the one byte that may change. The stray at 0x5123 lies
    // inside the region that is summed, which shows that being in the region does not make a byte
    // writable.
    const image::Request request{0, 0x4000, 0x7FFF, 0x7FEB, 8};
    struct Case {
        const char* name;
        // Null means that the caller gives no account at all. The objects pointed to are locals
        // declared before the table, so they outlive every run that uses them.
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
        // The plug-in writes straight into this copy, and the untouched original is what it is
        // compared with afterwards. Both are made anew for each case, or the flip of one run would
        // be undone by the next.
        std::vector<uint8_t> working = original;
        const image::RunOutcome outcome =
            image::runSettledInPlace(plugin, original, working.data(), request, c.written);
        EXPECT_EQ(outcome.strayChange, c.found);
        // The offset means something only when a stray was found. The count of 1 shows that the
        // run stops at the damage instead of calling the plug-in again over damaged bytes.
        if (c.found) {
            EXPECT_EQ(outcome.strayOffset, kStrayAt);
            EXPECT_EQ(outcome.calls, 1);
        }
        EXPECT_TRUE(outcome.after.empty()) << "in place: the working bytes are the result";
        // The checksum byte is there even when a stray was reported: a run in place does not roll
        // the working bytes back.
        EXPECT_EQ(working[0x7FEB], 0x5A);
    }
}

// Method 1 over 0x4000..0x7FFF may write two places, the store byte 0x7FEB and the lower copy
// 0x0000..0x3FFF. Whatever else differs is a stray.
TEST(StrayChange, TheWritablePlacesInsideAPartAreNoStray) {
    std::vector<uint8_t> before(0x8000, 0x11), after = before;
    const image::Request request{1, 0x4000, 0x7FFF, 0x7FEB, 8};
    after[0x7FEB] = 0x22;  // the store place
    after[0x0100] = 0x33;  // the region's lower copy
    // The ends are exclusive, as 0x8000 is the size of the image. Both permitted changes lie
    // inside these parts, so they are read and passed over, not merely missed. The later change at
    // 0x7FEC is in the second part too, and must be reported.
    const std::vector<cuxsum::ByteRange> within{{0x0000, 0x1000}, {0x7000, 0x8000}};
    uint32_t offset = 0;
    EXPECT_FALSE(image::findStrayChange(before, after, request, &offset, &within));
    after[0x7FEC] = 0x44;  // just past the store place
    EXPECT_TRUE(image::findStrayChange(before, after, request, &offset, &within));
    EXPECT_EQ(offset, 0x7FECu);
}

// Two separate checks are pinned side by side. One takes the image size and asks what the checksum
// would overwrite; the other takes the request alone and asks whether its region and store place
// make sense. Each row states both answers, so an objection from the wrong check fails as well.
TEST(GuardRails, ObjectionsNameWhatLivesThere) {
    struct Case {
        const char* name;
        uint64_t size;
        image::Request request;
        const char* storeText;    // "" for no objection
        const char* requestText;  // ""
    };
    // The rows sit on the edges. 32 bits at 0x3FE5 end at 0x3FE8, just short of the tune number at
    // 0x3FE9, and one byte higher they reach it. In a 0x8000 image the same places count from
    // 0x4000, so 0x7FEA is the tune number's second byte. The lower copy lies 0x4000 below its
    // region: 0x4000..0x5000 is copied to 0x0000..0x1000, whose last byte is refused, and a region
    // from 0x4100 leaves 0x00FF free.
    const Case cases[] = {
        {"the fixer", 0x4000, {0, 0, 0x3FFF, 0x3FEB, 8}, "", ""},
        {"reset vector", 0x4000, {0, 0, 0x3FFF, 0x3FFE, 16}, "the vector table", ""},
        {"tune number, upper half", 0x8000, {1, 0x4000, 0x7FFF, 0x7FEA, 8}, "the tune number", ""},
        {"ident", 0x4000, {0, 0, 0x3FFF, 0x3FEC, 8}, "the ident at 0x3FEC..0x3FED", ""},
        {"ident's low byte", 0x4000, {0, 0, 0x3FFF, 0x3FED, 8}, "the ident", ""},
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
        // Both checks are needed. Searching for an empty phrase succeeds in any string, so for
        // rows without an objection only the test for emptiness can fail. For the others the
        // phrase shows that the objection is the right one.
        EXPECT_EQ(store.empty(), c.storeText[0] == '\0') << c.name << ": " << store;
        EXPECT_NE(store.find(c.storeText), std::string::npos) << c.name << ": " << store;
        EXPECT_EQ(request.empty(), c.requestText[0] == '\0') << c.name << ": " << request;
        EXPECT_NE(request.find(c.requestText), std::string::npos) << c.name << ": " << request;
    }
}

TEST(Inspect, ReadsTheFacts) {
    // An erased ROM is the background, and only the bytes that inspect should read as facts are
    // set. Two of them are wrong on purpose: 0x5A has a low digit of 10, which is no decimal
    // digit, and the vector 0x1234 points outside the ROM.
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

    // Running the layout's request puts the checksum right and leaves the bad tune number and
    // reset vector as they are. A right sum must not be enough for inspect to accept the file.
    const image::RunOutcome fixed =
        image::runSettled(image::builtInPlugin(), rom, image::findLayout("rom16")->request);
    EXPECT_FALSE(image::inspect(fixed.after).ok) << "its sum is right, but it is no image";
}

// Made-up images in the shape of a tune: maps of pseudo-random bytes, tune R3652, ident 1A5C
// (0x1A high, as in every known tune), nine vectors into the ROM (the reset vector 0xC000), a
// wrong fixer.
std::vector<uint8_t> tuneImage(uint8_t seed) {
    // The maps end at 0x2FFF, and from there up to the tail the bytes stay 0xFF. The seed is added
    // to each map byte, so images of seeds 5 and 77 differ at all 0x3000 map offsets yet share the
    // same tail. That is far more than a stale copy may differ by.
    std::vector<uint8_t> rom(image::kRomSize, 0xFF);
    for (size_t i = 0; i < 0x3000; ++i) rom[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 7));
    // The tail is 23 bytes: two of tune number, one of fixer, two of ident and nine vectors of two
    // bytes, high byte first. From 0x3FE9 they end exactly at 0x3FFF, so a byte added here would
    // be written past the end of the image.
    const uint8_t tail[] = {0x36, 0x52, 0x00, 0x1A, 0x5C, 0xC1, 0x20, 0xC1, 0x40, 0xC1, 0x60, 0xC1,
                            0x80, 0xC1, 0xA0, 0xC1, 0xC0, 0xC1, 0xE0, 0xC2, 0x00, 0xC0, 0x00};
    std::copy(std::begin(tail), std::end(tail), rom.begin() + 0x3FE9);
    return rom;
}

std::vector<uint8_t> settled(const std::vector<uint8_t>& bytes) {
    // The size must be one that has a layout, 16 or 32 KiB, since the pointer is used at once. For
    // a 32 KiB chip the run also fills the lower half from the upper one, which is how the tests
    // below get a chip with a true copy.
    const image::Layout* layout = image::layoutForSize(bytes.size());
    return image::runSettled(image::builtInPlugin(), bytes, layout->request).after;
}

std::vector<uint8_t> joined(const std::vector<uint8_t>& lower, const std::vector<uint8_t>& upper) {
    // The argument order is the address order: with 16 KiB halves the second one starts at 0x4000,
    // the half the controller reads.
    std::vector<uint8_t> bytes = lower;
    bytes.insert(bytes.end(), upper.begin(), upper.end());
    return bytes;
}

// As a programmer that swaps the bytes of each pair reads it.
std::vector<uint8_t> swappedPairs(std::vector<uint8_t> bytes) {
    // An odd last byte would stay where it is. Swapping only moves bytes, so their sum is
    // unchanged, which is why swapped reads below are not listed with a wrong sum. The reset
    // vector 0xC000 does change: it becomes 0x00C0 and points outside the ROM.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Read a byte late (the first byte lost, the last an erased one) or early (the other way).
std::vector<uint8_t> late(std::vector<uint8_t> bytes) {
    // The size stays the same, so the file still passes for a 16 KiB image. What shifts is the
    // content: the reset vector at 0x3FFE now reads 0x00FF, the old low byte followed by the added
    // one.
    bytes.erase(bytes.begin());
    bytes.push_back(0xFF);
    return bytes;
}

std::vector<uint8_t> early(std::vector<uint8_t> bytes) {
    // The byte dropped is the low byte of the reset vector. Offset 0x3FFE then holds the last byte
    // of the vector before it and the reset vector reads 0x00C0.
    bytes.pop_back();
    bytes.insert(bytes.begin(), 0xFF);
    return bytes;
}

std::vector<uint8_t> withEdits(std::vector<uint8_t> bytes, std::vector<uint32_t> offsets) {
    // XOR with a value other than zero is sure to change the byte, whatever it held. An offset
    // given twice would be restored, so the lists must hold no duplicates, and each offset must
    // lie inside the image.
    for (uint32_t at : offsets) bytes[at] ^= 0x5A;
    return bytes;
}

// Each case pins the state of the lower half, the problems in their order and the exact commands
// offered. An empty list of commands is a result too: reads that are blank, swapped or shifted
// have to be made again, and a corrected sum would only hide that.
TEST(Inspect, NamesEachBadReadAndOnlyTheFixesThatMendIt) {
    const std::vector<uint8_t> good = settled(tuneImage(5));
    const std::vector<uint8_t> bad = tuneImage(5);
    const std::vector<uint8_t> other = tuneImage(77);  // a second tune, its sum wrong too
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF), zeros(image::kRomSize, 0x00);
    // The upper half is bad with its sum put right and the lower half is the copy made by that
    // run. The cases below spoil this chip in one way at a time.
    const std::vector<uint8_t> chip = settled(joined(blank, bad));
    std::vector<uint32_t> many;
    // The edits cover 0x0100..0x022B. 300 differing bytes are too many for an outdated copy, so
    // the lower half counts as an image of its own, with its own sum to correct.
    for (uint32_t i = 0; i < 300; ++i) many.push_back(0x100 + i);
    const std::vector<uint8_t> staleChip =
        joined(withEdits(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x4000),
                         {0x0123, 0x1000, 0x1001}),
               std::vector<uint8_t>(chip.begin() + 0x4000, chip.end()));
    std::vector<uint8_t> otherData(image::kRomSize, 0x00);  // no image: its tail all zeros
    std::fill(otherData.begin(), otherData.begin() + 0x101, 0x11);
    // Only the lower half's fixer changes; the same place in the upper half is 0x4000 higher. This
    // one byte has a problem kind of its own and is not reported as a stale copy.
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
    // Where two commands are given, the second works on the file the first one wrote, so their
    // order matters. A stale copy gets two alternatives instead, as the bytes cannot tell which
    // half is newer. A swapped chip read twice over is offered only the taking out, not called a
    // fix, because the chip taken out is still swapped. Halves of 0xFF and 0x00 both count as
    // blank, though they differ from each other.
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
        {"chip, 300 bytes differ",
         joined(withEdits(good, many), good),
         L::kDifferent,
         {K::kSum},
         {"fix it with: cuxsum apply t.bin --method 0 --start 0x0000 --end 0x3FFF --store 0x3FEB "
          "--output t-fixed.bin"}},
        {"chip, two tunes",
         joined(other, bad),
         L::kDifferent,
         {K::kSum, K::kSum},
         {"fix it with: cuxsum apply t.bin --method 0 --start 0x4000 --end 0x7FFF --store 0x7FEB "
          "--output t-fixed.bin",
          "then: cuxsum apply t-fixed.bin --method 0 --start 0x0000 --end 0x3FFF --store 0x3FEB"}},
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
         {"fix it with: cuxsum extract t.bin --chip --output t-chip.bin",
          "  (takes the 32 KiB chip out of the 64 KiB read)",
          "then: cuxsum apply t-chip.bin --output t-chip-fixed.bin"}},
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
        // The kinds are gathered into one list so that a single comparison covers their number and
        // their order as well as their values.
        std::vector<image::ProblemKind> kinds;
        for (const image::Problem& problem : r.problems) kinds.push_back(problem.kind);
        EXPECT_EQ(kinds, c.problems) << c.name << ": " << image::problemSummary(r);
        EXPECT_EQ(r.ok, c.problems.empty()) << c.name;
        EXPECT_EQ(image::fixLines(r, "t.bin", image::HostStyle::kPosix), c.fixLines) << c.name;
    }
}

TEST(Inspect, AStaleCopyNamesWhereItDiffers) {
    const std::vector<uint8_t> chip =
        settled(joined(std::vector<uint8_t>(0x4000, 0xFF), tuneImage(5)));
    // Six bytes make five runs: 0x1000 and 0x1001 are neighbours and join, while 0x2000 and 0x2002
    // stay apart because 0x2001 is equal in both halves.
    std::vector<uint32_t> edits{0x0123, 0x1000, 0x1001, 0x2000, 0x2002, 0x3000};
    std::vector<uint8_t> stale = chip;
    for (uint32_t at : edits) stale[at] ^= 0x0F;
    // With this byte 7 bytes differ in all, but the stale count stays at 6.
    stale[image::kFixerOffset] ^= 0x0F;  // the fixer does not count against the limit
    const image::Inspection r = image::inspect(stale);
    ASSERT_EQ(r.lower, image::LowerHalf::kStale);
    EXPECT_EQ(r.staleBytes, 6u);
    EXPECT_EQ(r.differingBytes, 7u);
    ASSERT_EQ(r.staleRuns.size(), 5u);
    EXPECT_EQ(r.staleRuns[1].first, 0x1000u);
    EXPECT_EQ(r.staleRuns[1].last, 0x1001u);
    // The text spells out the first four runs and counts the fifth as 1 more, so what is counted
    // there is runs and not bytes.
    EXPECT_EQ(r.problems.front().text,
              "the lower half is a copy of the upper half out of date: 6 bytes differ outside the "
              "fixer, at 0x0123, 0x1000..0x1001, 0x2000, 0x2002 and 1 more; the controller reads "
              "the upper half");

    // Up to the limit it is a copy; one byte more, a second image.
    std::vector<uint8_t> atLimit = chip, overLimit = chip;
    // The loop goes one step past the limit on purpose. The first image gets exactly the limit of
    // changed bytes and the second gets one more, so the test follows the constant if it is
    // changed.
    for (uint32_t i = 0; i <= image::kStaleCopyLimit; ++i) {
        if (i < image::kStaleCopyLimit) atLimit[0x100 + i] ^= 1;
        overLimit[0x100 + i] ^= 1;
    }
    EXPECT_EQ(image::inspect(atLimit).lower, image::LowerHalf::kStale);
    EXPECT_EQ(image::inspect(overLimit).lower, image::LowerHalf::kDifferent);
}

// A wrong sum is no objection, since correcting it is what the run is for. Objections are raised
// when the bytes are no image, or when filling the lower half of a chip would overwrite data found
// there. A blank lower half has nothing to lose.
TEST(Objections, LayoutsAndRequestsRunOnlyOnWhatCanBeAnImage) {
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF);
    const std::vector<uint8_t> bad = tuneImage(5);
    const image::Layout& rom16 = *image::findLayout("rom16");
    const image::Layout& chip32 = *image::findLayout("chip32");
    std::vector<uint8_t> stale = settled(joined(blank, bad));
    // One changed byte in the lower half is enough to stop the layout: that half may be the newer
    // one, and the run would replace it.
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
        {"a chip over a second tune", joined(tuneImage(77), bad), &chip32, "holds other data"},
        {"the image below a blank half", joined(bad, blank), &chip32,
         "the image is in the lower half"},
        {"both halves blank", joined(blank, blank), &chip32, "the upper image is blank"},
    };
    for (const Case& c : cases) {
        const std::string objection = image::layoutObjection(c.bytes, *c.layout);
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

}  // namespace
