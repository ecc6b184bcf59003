// actions_test.cpp: the verdict's headline and the actions offered for each kind of file, what
// each says it overwrites, and that every action leaves a file the verdict calls right.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cuxsum/image/actions.h"
#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/verdict.h"
#include "support/made_up_image.h"

namespace {

namespace image = cuxsum::image;

// Builds small files from made-up 16 KiB images and checks what the library decides about them and
// does to them. joined lays images end to end, so in a two-image file the first argument is the
// lower half at 0x0000 and the second the upper half at 0x4000. The FileVerdict tests give a file
// and its inspection to fileVerdict and compare the actions that come back. The RunAction tests
// give a file and an action kind to runAction, and judge a result by inspecting it anew. No state
// is shared: each test makes its own Images.
std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

struct Images {
    std::vector<uint8_t> right = cuxsum::test::madeUpImage();
    std::vector<uint8_t> wrong = [] {
        std::vector<uint8_t> bytes = cuxsum::test::madeUpImage();
        // XOR with a non-zero value must change the byte, and by less than 256 either way, so a
        // sum kept modulo 256 cannot stay right.
        bytes[0x1000] ^= 0x5A;
        return bytes;
    }();
    // Another tune whose sum is right: 1 KiB of its data one higher, which leaves the sum as it
    // was, and a tune number of its own (R3553 for R3652, the sum kept too): an image the same
    // tune would be the copy, out of date.
    std::vector<uint8_t> other = [] {
        std::vector<uint8_t> bytes = cuxsum::test::madeUpImage();
        // Adds 1 to 0x400 = 1024 bytes, a multiple of 256, so an 8-bit sum comes out the same. A
        // byte of 0xFF wraps to 0x00, which is still +1 modulo 256.
        for (size_t at = 0x0100; at < 0x0500; ++at) bytes[at] = static_cast<uint8_t>(bytes[at] + 1);
        // 0x35 + 0x53 = 0x88, the same as the 0x36 + 0x52 they replace.
        bytes[0x3FE9] = 0x35;
        bytes[0x3FEA] = 0x53;
        return bytes;
    }();
    std::vector<uint8_t> otherWrong = [] {
        std::vector<uint8_t> bytes = cuxsum::test::madeUpImage();
        for (size_t at = 0x0100; at < 0x0500; ++at) bytes[at] = static_cast<uint8_t>(bytes[at] + 1);
        bytes[0x3FE9] = 0x35;
        bytes[0x3FEA] = 0x53;
        bytes[0x1000] ^= 0x5A;
        return bytes;
    }();
    std::vector<uint8_t> staleFixer = [] {
        std::vector<uint8_t> bytes = cuxsum::test::madeUpImage();
        // Only the fixer differs from right. Put beside right in a chip, this is the same tune
        // with an old fixer, which the cases below expect to be called an out-of-date copy and not
        // a second image.
        bytes[0x3FEB] ^= 0x01;
        return bytes;
    }();
    std::vector<uint8_t> blank = std::vector<uint8_t>(image::kRomSize, 0xFF);
};

// Gives the ids in the order offered, one space between them, so a single string comparison checks
// both the set of actions and their order. No actions gives an empty string.
std::string ids(const image::FileVerdict& verdict) {
    std::string text;
    for (const image::FileAction& a : verdict.actions) text += (text.empty() ? "" : " ") + a.id;
    return text;
}

TEST(FileVerdict, OffersTheActionsThatFitWhatTheFileIs) {
    const Images i;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* headline;  // words in it
        bool right;
        const char* actions;     // their ids, in the order offered
        const char* overwrites;  // ids of those that ask first
    };
    // Where both halves are the same image, or the lower one is blank or all 0x00, a wrong sum
    // brings fix alone, which asks nothing. Two different images bring two choices: fix-in-place
    // keeps both, while overwrite-lower-half loses one and so has to ask. make-chip is expected
    // for the single 16 KiB images alone.
    const Case cases[] = {
        {"wrong image", i.wrong, "fault 29", false, "fix make-chip", ""},
        {"right image", i.right, "Image looks right", true, "make-chip", ""},
        {"blank image", i.blank, "No image", false, "", ""},
        {"empty file", {}, "Empty file", false, "", ""},
        {"odd size", std::vector<uint8_t>(1000), "Not a 14CUX image: 1000 bytes", false, "", ""},
        {"bin stack, wrong", joined({i.wrong, i.wrong}), "fault 29", false, "fix", ""},
        {"bin stack, right", joined({i.right, i.right}), "Image looks right", true, "", ""},
        {"blank lower half, wrong", joined({i.blank, i.wrong}), "fault 29", false, "fix", ""},
        {"lower half all 0x00, wrong", joined({std::vector<uint8_t>(image::kRomSize), i.wrong}),
         "fault 29", false, "fix", ""},
        {"out-of-date copy", joined({i.staleFixer, i.right}), "out of date", false,
         "refresh-copy use-lower-half", "refresh-copy use-lower-half"},
        {"two images, upper wrong", joined({i.other, i.wrong}), "fault 29", false,
         "fix-in-place overwrite-lower-half", "overwrite-lower-half"},
        {"two images, lower wrong", joined({i.otherWrong, i.right}), "lower image", false,
         "fix-in-place overwrite-lower-half", "overwrite-lower-half"},
        {"two images, both right", joined({i.other, i.right}), "Image looks right", true, "", ""},
        {"image at the chip's start", joined({i.wrong, i.blank}), "lower half", false,
         "move-to-upper-half", ""},
        {"27C256 read as 27C512", joined({i.blank, i.wrong, i.blank, i.wrong}), "27C512", false,
         "take-image", ""},
    };
    for (const Case& c : cases) {
        const image::FileVerdict v = image::fileVerdict(c.file, image::inspect(c.file));
        EXPECT_NE(v.headline.find(c.headline), std::string::npos) << c.name << ": " << v.headline;
        EXPECT_EQ(v.right, c.right) << c.name;
        EXPECT_EQ(ids(v), c.actions) << c.name;
        std::string asking;
        for (const image::FileAction& a : v.actions) {
            // An empty overwrites means the action asks nothing first. One that has text must have
            // a confirm text as well.
            if (a.overwrites.empty()) continue;
            asking += (asking.empty() ? "" : " ") + a.id;
            EXPECT_NE(a.overwrites.find("This overwrites the "), std::string::npos) << c.name;
            EXPECT_FALSE(a.confirm.empty()) << c.name << ": " << a.id;
        }
        EXPECT_EQ(asking, c.overwrites) << c.name;
    }
}

TEST(FileVerdict, SaysWhyAFileHoldsNoImage) {
    const Images i;
    const std::vector<uint8_t> odd(1000);
    EXPECT_EQ(
        image::fileVerdict(odd, image::inspect(odd)).details,
        std::vector<std::string>{
            "1000 bytes: not a 16 KiB image, a 32 KiB chip (27C256) or a 64 KiB read of one"});
    // A blank image's problem says why already: the verdict does not say it again.
    const image::Inspection blankInspection = image::inspect(i.blank);
    const image::FileVerdict blank = image::fileVerdict(i.blank, blankInspection);
    EXPECT_TRUE(blank.details.empty());
    // ASSERT ends the test here if the count is off, because the next line indexes the first
    // problem.
    ASSERT_EQ(blankInspection.problems.size(), 1u);
    EXPECT_NE(blankInspection.problems[0].text.find("blank (all 0xFF)"), std::string::npos);
    const std::vector<uint8_t> atStart = joined({i.wrong, i.blank});
    const image::FileVerdict moved = image::fileVerdict(atStart, image::inspect(atStart));
    ASSERT_EQ(moved.details.size(), 1u);
    EXPECT_NE(moved.details[0].find("does not start the engine"), std::string::npos);
}

// Each action names the tool's commands that write its bytes; where the tool refuses them
// without --force, for the same reason apply or stack gives, they carry it, the action asks
// first with that reason and comes after those the tool runs as they are.
TEST(FileVerdict, ActionsCarryTheToolsCommandsAndItsRefusals) {
    const Images i;
    std::vector<uint8_t> swapped = i.wrong;
    // Swaps the two bytes of each pair. A sum does not depend on order, so it stays as wrong as it
    // was, and the objection has to come from the arrangement of the bytes.
    for (size_t at = 0; at + 1 < swapped.size(); at += 2) std::swap(swapped[at], swapped[at + 1]);
    // Its reset vector outside the ROM: apply and stack refuse it, and say why.
    std::vector<uint8_t> lost = i.wrong;
    // Vectors are stored high byte first, so this turns the made-up reset vector 0xC861 into
    // 0x0061.
    lost[0x3FFE] = 0x00;
    // For two images the apply command names the upper half's own range, with the store at 0x4000
    // + 0x3FEB = 0x7FEB. The lower image there is right already, so one command is enough. The two
    // actions for an out-of-date copy differ only in the half that stack is told to take.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        const char* commands;  // every action's commands, "|" between actions
        const char* refused;   // words of the objection of those the tool refuses
    } cases[] = {
        {"wrong image", i.wrong,
         "cuxsum apply in.bin --output in-fixed.bin|"
         "cuxsum stack in.bin --output in-chip.bin",
         ""},
        {"swapped read", swapped,
         "cuxsum apply in.bin --force --output in-fixed.bin|"
         "cuxsum stack in.bin --force --output in-chip.bin",
         "swapped in pairs"},
        {"reset vector outside", lost,
         "cuxsum apply in.bin --force --output in-fixed.bin|"
         "cuxsum stack in.bin --force --output in-chip.bin",
         "reset vector"},
        {"two images", joined({i.other, i.wrong}),
         "cuxsum apply in.bin --method 0 --start 0x4000 --end 0x7FFF --store 0x7FEB --output "
         "in-fixed.bin|cuxsum stack in.bin --half upper --output in-fixed.bin",
         ""},
        {"out-of-date copy", joined({i.staleFixer, i.right}),
         "cuxsum stack in.bin --half upper --output in-fixed.bin|"
         "cuxsum stack in.bin --half lower --output in-fixed.bin",
         ""},
        {"taken from a 64 KiB read", joined({i.blank, i.right, i.blank, i.right}),
         "cuxsum extract in.bin --output in-image.bin", ""},
    };
    for (const auto& c : cases) {
        const image::FileVerdict v = image::fileVerdict(c.file, image::inspect(c.file));
        std::string commands;
        for (const image::FileAction& a : v.actions) {
            commands += commands.empty() ? "" : "|";
            for (size_t n = 0; n < a.commands.size(); ++n) {
                commands += (n ? " && " : "") + image::fixCommandLine(a.commands[n], "in.bin",
                                                                      image::HostStyle::kPosix);
            }
            // An objection, where there is one, must hold the expected words. find of an empty
            // string succeeds at position 0, so without the test of *c.refused the cases that
            // expect no refusal would count as a match and demand an objection.
            EXPECT_EQ(a.objection.find(c.refused) != std::string::npos && *c.refused != '\0',
                      !a.objection.empty())
                << c.name << ": " << a.id << ": " << a.objection;
            if (a.objection.empty()) continue;
            EXPECT_NE(a.overwrites.find("only with --force"), std::string::npos) << c.name;
            EXPECT_NE(a.overwrites.find(c.refused), std::string::npos) << c.name;
        }
        EXPECT_EQ(commands, c.commands) << c.name;
    }
}

// Each action against the runs it stands for, and the verdict of what it leaves.
TEST(RunAction, RunsAsTheToolsCommandsRunAndLeavesARightFile) {
    const Images i;
    const image::PluginFunctions plugin = image::builtInPlugin();
    const image::Request chip32 = image::findLayout("chip32")->request;
    const image::Request rom16 = image::findLayout("rom16")->request;
    const std::vector<uint8_t> twoImages = joined({i.wrong, i.wrong});
    // Fixes the two halves as separate images. Range and store move with at: 0x0000..0x3FFF with
    // 0x3FEB, then 0x4000..0x7FFF with 0x7FEB, as in the apply command expected for two images.
    // The second run starts from the first one's result, so both corrections end up in the
    // returned bytes.
    auto halves = [&](std::vector<uint8_t> bytes) {
        for (uint32_t at : {0u, image::kRomSize}) {
            bytes = image::runSettled(plugin, bytes, {0, at, at + 0x3FFF, at + 0x3FEB, 8}).after;
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        image::ActionKind kind;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> differing = joined({i.other, i.wrong});
    // The two actions on an out-of-date copy must end in the same bytes. Refreshing puts the right
    // image over the stale half. Using the stale half gives two stale copies whose fixer is then
    // corrected, and the fixer was all that differed.
    const Case cases[] = {
        {"fix an image", i.wrong, image::ActionKind::kFix,
         image::runSettled(plugin, i.wrong, rom16).after},
        {"make a chip", i.wrong, image::ActionKind::kMakeChip,
         image::stackDump(plugin, i.wrong).after},
        {"fix a bin stack", twoImages, image::ActionKind::kFix,
         image::runSettled(plugin, twoImages, chip32).after},
        {"fix both images in place", differing, image::ActionKind::kFixInPlace, halves(differing)},
        {"overwrite the lower half", differing, image::ActionKind::kOverwriteLowerHalf,
         image::runSettled(plugin, differing, chip32).after},
        {"refresh the copy", joined({i.staleFixer, i.right}), image::ActionKind::kRefreshCopy,
         joined({i.right, i.right})},
        {"use the lower half", joined({i.staleFixer, i.right}), image::ActionKind::kUseLowerHalf,
         joined({i.right, i.right})},
        {"move to the upper half", joined({i.wrong, i.blank}), image::ActionKind::kMoveToUpperHalf,
         image::stackDump(plugin, i.wrong).after},
        {"take the image", joined({i.blank, i.right, i.blank, i.right}),
         image::ActionKind::kTakeImage, i.right},
    };
    for (const Case& c : cases) {
        const image::ActionRun run = image::runAction(plugin, c.file, c.kind);
        ASSERT_EQ(run.refusal, "") << c.name;
        ASSERT_EQ(run.outcome.result, CUXSUM_S_OK) << c.name;
        // Compared inside EXPECT_TRUE, so a failure prints the case's name and not the contents of
        // two large vectors.
        EXPECT_TRUE(run.outcome.after == c.expected) << c.name;
        const image::FileVerdict after =
            image::fileVerdict(run.outcome.after, image::inspect(run.outcome.after));
        EXPECT_TRUE(after.right) << c.name << ": " << after.headline;
    }
    // Two wrong halves need a run each, and the calls of both are counted.
    const std::vector<uint8_t> bothWrong = joined({i.otherWrong, i.wrong});
    const image::ActionRun two =
        image::runAction(plugin, bothWrong, image::ActionKind::kFixInPlace);
    EXPECT_EQ(two.outcome.changingCalls, 2);
    EXPECT_TRUE(two.outcome.after == halves(bothWrong));
}

TEST(RunAction, RefusesAnActionTheFileIsNotOffered) {
    const Images i;
    const image::PluginFunctions plugin = image::builtInPlugin();
    // Pairs that the verdict's cases do not offer: two equal halves are a chip already, a right
    // image needs no fix, a lower half equal to the upper is not a second image to overwrite, and
    // a blank file holds nothing to fix.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        image::ActionKind kind;
    } cases[] = {
        {"a chip made twice", joined({i.right, i.right}), image::ActionKind::kMakeChip},
        {"fixing a right image", i.right, image::ActionKind::kFix},
        {"overwriting a copy", joined({i.wrong, i.wrong}), image::ActionKind::kOverwriteLowerHalf},
        {"fixing a blank file", i.blank, image::ActionKind::kFix},
    };
    for (const auto& c : cases) {
        const image::ActionRun run = image::runAction(plugin, c.file, c.kind);
        EXPECT_EQ(run.refusal, "that action does not fit this file") << c.name;
        // A count of 0 shows that the refusal came before the plugin was called.
        EXPECT_EQ(run.outcome.calls, 0) << c.name;
    }
}

}  // namespace
