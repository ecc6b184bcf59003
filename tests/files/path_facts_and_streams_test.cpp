// path_facts_and_streams_test.cpp: what path_facts.h and standard_streams.h promise on every
// platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "image_file.h"
#include "path_facts.h"
#include "platform_paths.h"
#include "scratch_folder.h"
#include "standard_streams.h"

namespace cuxsum::files::test {
namespace {

// A folder with a file, a copy of it, a hard link of it and a subfolder.
struct Names {
    ScratchFolder folder;
    Names() {
        folder.write("img.bin", patternBytes(64, 1));
        folder.write("copy.bin", patternBytes(64, 1));
        std::filesystem::create_hard_link(folder.path("img.bin"), folder.path("twin.bin"));
        std::filesystem::create_directory(folder.path("sub"));
    }
};

TEST(PathFacts, ExistingRegularFile) {
    const Names n;
    const struct {
        std::string path;
        bool regular;
    } cases[] = {
        {n.folder.path("img.bin"), true},
        {n.folder.path("twin.bin"), true},
        {n.folder.path("sub"), false},
        {n.folder.path("none.bin"), false},
        {nullDevice(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExistingRegularFile(c.path), c.regular) << c.path;
}

// The same file, and the same place: a hard link is the same file under another name, which a
// write to one name never reaches through the other.
TEST(PathFacts, SameFileAndSamePlace) {
    const Names n;
    const std::string img = n.folder.path("img.bin");
    const struct {
        std::string other;
        bool sameFile;
        bool samePlace;
    } cases[] = {
        {img, true, true},
        {n.folder.path("sub/../img.bin"), true, true},
        {n.folder.path("./img.bin"), true, true},
        {n.folder.path("twin.bin"), true, false},
        {n.folder.path("copy.bin"), false, false},
        {n.folder.path("none.bin"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSameFile(img, c.other), c.sameFile) << c.other;
        EXPECT_EQ(isSamePlace(img, c.other), c.samePlace) << c.other;
    }
}

TEST(PathFacts, StandardOutputByName) {
    const Names n;
    EXPECT_TRUE(isStandardOutput("-"));
    EXPECT_FALSE(isStandardOutput(n.folder.path("img.bin")));
}

TEST(StandardStreams, ReadUnderTheImageLimits) {
    ScratchFolder folder;
    folder.write("empty.bin", {});
    folder.write("img.bin", patternBytes(100000, 2));
    std::vector<uint8_t> bytes;
    std::string error;
    {
        const StandardStreamFromFile in(StandardStreamFromFile::Stream::kInput,
                                        folder.path("empty.bin"));
        EXPECT_FALSE(readStandardInput(&bytes, &error));
        EXPECT_EQ(error, "cannot read standard input: the file is empty");
    }
    {
        const StandardStreamFromFile in(StandardStreamFromFile::Stream::kInput,
                                        folder.path("img.bin"));
        ASSERT_TRUE(readStandardInput(&bytes, &error)) << error;
        EXPECT_EQ(bytes, patternBytes(100000, 2));
    }
}

// Bytes as they are, line ends and 0x1A included.
TEST(StandardStreams, WriteCarriesEveryByte) {
    ScratchFolder folder;
    std::vector<uint8_t> bytes = patternBytes(3000, 3);
    bytes[10] = 0x0A;
    bytes[11] = 0x0D;
    bytes[12] = 0x1A;
    std::string error;
    {
        const StandardStreamFromFile out(StandardStreamFromFile::Stream::kOutput,
                                         folder.path("out.bin"));
        ASSERT_TRUE(writeStandardOutput(bytes, &error)) << error;
    }
    EXPECT_EQ(folder.read("out.bin"), bytes);
}

}  // namespace
}  // namespace cuxsum::files::test
