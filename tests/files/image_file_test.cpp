// image_file_test.cpp: what image_file.h promises on every platform: regular files only, the
// update and its safe replace, writes that never clobber, devices written into.
#include "image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform_paths.h"
#include "scratch_folder.h"

namespace cuxsum::files::test {
namespace {

using Use = ImageFile::Use;

// Lets a test pin only the part of a message that matters. An empty part is found in every text,
// so a row with an empty expectation would pass whatever the error says.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- What a read refuses

struct ReadRefusal {
    // Goes to SCOPED_TRACE, so a failed check says which row it came from.
    const char* name;
    std::function<std::string(const ScratchFolder&)> setUp;  // gives the path to read
    Use use;
    const char* expected;  // a part of the error
};

// Rows may reuse a name such as empty.bin, since the loop gives each row a scratch folder of its
// own. The two null device rows ignore the folder they are handed.
const ReadRefusal kReadRefusals[] = {
    {"missing file", [](const ScratchFolder& f) { return f.path("none.bin"); }, Use::kRead,
     "cannot read '"},
    {"empty file",
     [](const ScratchFolder& f) {
         f.write("empty.bin", {});
         return f.path("empty.bin");
     },
     Use::kRead, "the file is empty"},
    {"empty file for an update",
     [](const ScratchFolder& f) {
         // The same file as in the row before, but read for an update. That row pins the reason,
         // this one the opening words, which must follow the use: "cannot update" here, "cannot
         // read" for the missing file.
         f.write("empty.bin", {});
         return f.path("empty.bin");
     },
     Use::kUpdate, "cannot update '"},
    {"folder",
     [](const ScratchFolder& f) {
         std::filesystem::create_directory(f.path("sub"));
         return f.path("sub");
     },
     Use::kUpdate, "it is a directory"},
    {"null device", [](const ScratchFolder&) { return nullDevice(); }, Use::kRead, "device"},
    {"null device for an update", [](const ScratchFolder&) { return nullDevice(); }, Use::kUpdate,
     "device"},
};

TEST(ImageFileRead, RefusesWhatIsNoImage) {
    for (const ReadRefusal& c : kReadRefusals) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // setUp must run before the read, as it makes what the path names. The path is kept
        // because the error is searched for it as well.
        const std::string path = c.setUp(folder);
        ImageFile file;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(file.read(path, c.use, &bytes, &error));
        EXPECT_TRUE(contains(error, c.expected)) << error;
        EXPECT_TRUE(contains(error, path)) << "the error names the file: " << error;
        // Not held: nothing can be replaced after a refused read.
        EXPECT_FALSE(file.replace(bytes, bytes, nullptr, &error));
    }
}

// ---- The update and its replace

TEST(ImageFileUpdate, ReplacesWithTheNewBytesAndLeavesNothingBehind) {
    ScratchFolder folder;
    // The tests count on patternBytes giving the same bytes for the same arguments, and other
    // bytes when the second argument differs. So old and new contents have the same size here and
    // differ only in their bytes.
    const std::vector<uint8_t> old = patternBytes(50000, 1);
    folder.write("img.bin", old);
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    EXPECT_EQ(bytes, old);
    const std::vector<uint8_t> fresh = patternBytes(50000, 2);
    WriteWarnings warnings;
    // The first argument is what the caller read and the file must still hold, the second is what
    // it shall hold from now on. Swapping them would make the comparison with the file fail.
    ASSERT_TRUE(file.replace(bytes, fresh, &warnings, &error)) << error;
    EXPECT_EQ(folder.read("img.bin"), fresh);
    EXPECT_TRUE(warnings.empty());
    // The whole folder is listed, so a temporary file left under whatever name would show up here.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"img.bin"});
    // Held no more: a second replace has nothing to replace.
    EXPECT_FALSE(file.replace(bytes, fresh, &warnings, &error));
}

TEST(ImageFileUpdate, AReadForReadingIsNotHeld) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(100, 3));
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kRead, &bytes, &error)) << error;
    // The read itself succeeded, so the refusal comes from its use alone: kRead gives the bytes
    // but no right to replace them.
    EXPECT_FALSE(file.replace(bytes, patternBytes(100, 4), nullptr, &error));
    EXPECT_TRUE(contains(error, "not read for an update")) << error;
    EXPECT_EQ(folder.read("img.bin"), patternBytes(100, 3));
}

// The bytes are compared once more before the rename: a file that no longer holds what was read
// is left alone, even where its size and times show no change (coarse timestamps). Here the
// caller's copy differs, which is what a change of the same size within one tick looks like.
TEST(ImageFileUpdate, RefusesWhenTheFileNoLongerHoldsWhatWasRead) {
    ScratchFolder folder;
    const std::vector<uint8_t> old = patternBytes(70000, 5);
    folder.write("img.bin", old);
    // The first byte, the first one past 64 KiB and the last one, 69999. A comparison that looked
    // only at the start, at one block of 64 KiB or at whole blocks would miss at least one of
    // them.
    for (const size_t at : {size_t{0}, size_t{65536}, old.size() - 1}) {
        SCOPED_TRACE(at);
        // A new object with a read of its own for each offset. The file can be shared by the
        // rounds because every refused replace must leave it as it was.
        ImageFile file;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
        std::vector<uint8_t> seen = bytes;
        // Flipping one bit always gives another value, whatever the pattern holds at this offset.
        seen[at] ^= 0x40;
        EXPECT_FALSE(file.replace(seen, patternBytes(70000, 6), nullptr, &error));
        EXPECT_TRUE(contains(error, "it changed since it was read")) << error;
        EXPECT_EQ(folder.read("img.bin"), old);
        EXPECT_FALSE(folder.hasLeftovers());
    }
}

TEST(ImageFileUpdate, AHardLinkIsCutAndSaidSo) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(1000, 7));
    // Both names now lead to one file, so a write in place would show under both.
    std::filesystem::create_hard_link(folder.path("img.bin"), folder.path("twin.bin"));
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    WriteWarnings warnings;
    ASSERT_TRUE(file.replace(bytes, patternBytes(1000, 8), &warnings, &error)) << error;
    EXPECT_EQ(folder.read("img.bin"), patternBytes(1000, 8));
    // The replace puts a new file at img.bin, so twin.bin keeps the old one with its old bytes.
    // This is the effect the caller has to be warned of.
    EXPECT_EQ(folder.read("twin.bin"), patternBytes(1000, 7));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(contains(warnings[0], "had 2 hard links")) << warnings[0];
}

// ---- Results written elsewhere: --output and stack

struct ResultCase {
    const char* name;
    bool existing;  // a file stands at the name before
    bool force;
    // Serves twice: as the result writeImage must return, and to choose which bytes the file must
    // hold afterwards.
    bool written;
    const char* expected;  // a part of the error, when refused
};

// The four combinations of existing and force. Only an existing file without force is refused, so
// that is the one row whose expected text is looked at.
const ResultCase kResultCases[] = {
    {"new file", false, false, true, ""},
    {"new file, forced", false, true, true, ""},
    {"existing file", true, false, false, "exists; --force replaces it"},
    {"existing file, forced", true, true, true, ""},
};

TEST(WriteImage, CreatesOrReplacesOnlyWhenAllowed) {
    for (const ResultCase& c : kResultCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        if (c.existing) folder.write("out.bin", patternBytes(10, 9));
        WriteWarnings warnings;
        std::string error;
        EXPECT_EQ(
            writeImage(folder.path("out.bin"), patternBytes(300, 10), c.force, &warnings, &error),
            c.written);
        // A refused row falls back on the 10 bytes written before the call. That works only while
        // a refused row also has existing set, otherwise there would be no file to read.
        EXPECT_EQ(folder.read("out.bin"), c.written ? patternBytes(300, 10) : patternBytes(10, 9));
        if (!c.written) {
            EXPECT_TRUE(contains(error, c.expected)) << error;
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
    }
}

TEST(ResultFile, ExistingFileNeedsForceAndSaysSo) {
    ScratchFolder folder;
    folder.write("out.bin", patternBytes(10, 11));
    ResultFile file;
    std::string error;
    // kNeedsForce is kept apart from kFailed, so a caller can tell a refusal that --force lifts
    // from one that it doesn't.
    EXPECT_EQ(file.open(folder.path("out.bin"), false, &error), ResultFile::Opened::kNeedsForce);
    EXPECT_EQ(error, folder.path("out.bin") + " exists; --force replaces it");
}

TEST(ResultFile, RefusesAFolder) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path("sub"));
    // Force makes no difference to a folder: the answer is kFailed both times, not kNeedsForce for
    // the first.
    for (const bool force : {false, true}) {
        ResultFile file;
        std::string error;
        EXPECT_EQ(file.open(folder.path("sub"), force, &error), ResultFile::Opened::kFailed);
        EXPECT_TRUE(contains(error, "it is a directory")) << error;
    }
}

// No clobbering that can race: a file that appears at a new name after the first look is never
// replaced unasked; with --force it is replaced in turn.
TEST(ResultFile, AFileThatAppearedMeanwhileIsKeptUnlessForced) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        ScratchFolder folder;
        ResultFile file;
        std::string error;
        // Nothing stands at the name yet, so open is content with or without force. The decision
        // tested here has to be made later, in write.
        ASSERT_EQ(file.open(folder.path("new.bin"), force, &error), ResultFile::Opened::kReady)
            << error;
        // Plays the other program: the file comes after open has looked and before write puts the
        // result in place.
        folder.write("new.bin", patternBytes(20, 12));
        WriteWarnings warnings;
        // The write must succeed exactly when forced. Unforced, the 20 bytes of the other program
        // stay; forced, the 400 new ones take their place.
        EXPECT_EQ(file.write(patternBytes(400, 13), &warnings, &error), force) << error;
        EXPECT_EQ(folder.read("new.bin"), force ? patternBytes(400, 13) : patternBytes(20, 12));
        if (!force) {
            EXPECT_TRUE(contains(error, "appeared")) << error;
        }
        EXPECT_FALSE(folder.hasLeftovers());
    }
}

TEST(ResultFile, ADeviceIsWrittenIntoNeverReplaced) {
    WriteWarnings warnings;
    std::string error;
    // The device exists and force is false, yet the write goes through: the rule about existing
    // files is for files that would be replaced.
    EXPECT_TRUE(writeImage(nullDevice(), patternBytes(5000, 14), false, &warnings, &error))
        << error;
    EXPECT_TRUE(warnings.empty());
}

TEST(ResultFile, AMissingFolderIsAFileError) {
    ScratchFolder folder;
    WriteWarnings warnings;
    std::string error;
    // Force is set, so the refusal can come only from the missing folder.
    EXPECT_FALSE(
        writeImage(folder.path("none/out.bin"), patternBytes(10, 15), true, &warnings, &error));
    EXPECT_TRUE(contains(error, "none/out.bin")) << error;
    // Neither the folder nor a temporary file may have been made on the way to the error.
    EXPECT_TRUE(folder.names().empty());
}

// ---- Bytes read for looking at, and a result that depends on its source

TEST(ImageBytes, WorkingBytesNeverReachTheFile) {
    ScratchFolder folder;
    // 12388 bytes: three blocks of 4096 and a tail of 100, so that the edits below can touch both
    // a whole block and the partial one at the end.
    const std::vector<uint8_t> old = patternBytes(3 * 4096 + 100, 16);
    folder.write("img.bin", old);
    ImageBytes bytes;
    std::string error;
    ASSERT_TRUE(ImageFile().read(folder.path("img.bin"), &bytes, &error)) << error;
    ASSERT_EQ(bytes.size(), old.size());
    // Byte 5000 lies in the second block, which covers 4096 to 8191. The next edit hits byte
    // 12387, the last of the tail.
    bytes.working()[5000] ^= 0xFF;
    bytes.working()[old.size() - 1] ^= 0xFF;
    EXPECT_EQ(std::vector<uint8_t>(bytes.original().begin(), bytes.original().end()), old);
    EXPECT_EQ(bytes.workingView()[5000], old[5000] ^ 0xFF);
    // This asks about the file, not about the working bytes, so the caller's own edits don't count
    // as a change.
    EXPECT_FALSE(bytes.changedSinceRead());
    EXPECT_EQ(folder.read("img.bin"), old);
    // A map is the file's own: an edit is for bytes held in memory.
    const uint8_t edit = 0x42;
    // Whether the read mapped the file is left open here, so the check holds for both: the write
    // works exactly when the bytes are not a map.
    EXPECT_EQ(bytes.write(0, &edit, 1), !bytes.mapped());
}

TEST(ImageBytes, HeldBytesAreEditedAlikeAndNeverPastTheirEnd) {
    ImageBytes bytes;
    bytes.hold({1, 2, 3, 4});
    const uint8_t edit[2] = {9, 8};
    // Offset 2 and two bytes end at 4, exactly the size, which is still allowed. The next write
    // would end at 5 and is refused.
    EXPECT_TRUE(bytes.write(2, edit, 2));
    EXPECT_FALSE(bytes.write(3, edit, 2));
    // The last byte is 8 and not 9, so the refused write did not store the one byte that would
    // have fitted.
    EXPECT_EQ(std::vector<uint8_t>(bytes.original().begin(), bytes.original().end()),
              (std::vector<uint8_t>{1, 2, 9, 8}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.workingView().begin(), bytes.workingView().end()),
              (std::vector<uint8_t>{1, 2, 9, 8}));
    // Held bytes were read from no file, so there is nothing that could have changed.
    EXPECT_FALSE(bytes.changedSinceRead());
}

TEST(ResultFile, ASourceThatChangedRefusesTheWriteAndLeavesNothing) {
    ScratchFolder folder;
    folder.write("old.bin", patternBytes(100, 17));
    // One name is free and the other is taken, because a late refusal must neither create a file
    // nor touch one that stands there.
    for (const char* name : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(name);
        // Empty stands for no file. That is unambiguous because old.bin holds 100 bytes.
        const std::vector<uint8_t> before =
            folder.exists(name) ? folder.read(name) : std::vector<uint8_t>();
        ResultFile file;
        std::string error;
        ASSERT_EQ(file.open(folder.path(name), true, &error), ResultFile::Opened::kReady) << error;
        WriteWarnings warnings;
        // The last argument is asked whether the source is still good. A text that is not empty
        // stops the write and becomes part of the error. Force was given to open, so nothing else
        // is in the way.
        EXPECT_FALSE(file.write(patternBytes(200, 18), &warnings, &error,
                                [] { return std::string("'src.bin' changed while it was read"); }));
        EXPECT_TRUE(contains(error, "'src.bin' changed while it was read")) << error;
        EXPECT_EQ(folder.exists(name), !before.empty());
        if (!before.empty()) {
            EXPECT_EQ(folder.read(name), before);
        }
        EXPECT_FALSE(folder.hasLeftovers());
    }
}

// ---- The limits every image keeps

TEST(ImageLimits, EmptyAnd4GiBAreRefused) {
    EXPECT_EQ(imageSizeProblem(0), "the file is empty");
    // An empty text means no problem. One byte is the smallest size allowed.
    EXPECT_EQ(imageSizeProblem(1), "");
    // 4294967295 bytes, the largest size that 32 bits can hold, still passes; one byte more is 4
    // GiB and is refused.
    EXPECT_EQ(imageSizeProblem(0xFFFFFFFFu), "");
    EXPECT_TRUE(contains(imageSizeProblem(0x100000000u), "4 GiB"));
}

}  // namespace
}  // namespace cuxsum::files::test
