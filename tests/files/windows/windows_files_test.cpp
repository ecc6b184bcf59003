// windows_files_test.cpp: what image_file.h and path_facts.h promise where Windows has the case:
// device names, the read-only flag, kept attributes and the sharing mode that holds an update.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "image_file.h"
#include "path_facts.h"
#include "scratch_folder.h"
#include "windows/windows_path.h"

namespace cuxsum::files::test {
namespace {

using Use = ImageFile::Use;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reserved names are devices in any folder and with any extension.
TEST(WindowsRead, DeviceNamesAreRefusedWithoutOpening) {
    ScratchFolder folder;
    const std::string cases[] = {"NUL",
                                 "con",
                                 folder.path("nul.bin"),
                                 folder.path("COM1.txt"),
                                 folder.path("aux"),
                                 "\\\\.\\NUL",
                                 folder.path("COM0.bin"),
                                 folder.path("lpt0"),
                                 folder.path("COM\xC2\xB9.txt"),
                                 folder.path("lpt\xC2\xB3")};
    for (const std::string& path : cases) {
        ImageFile file;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(file.read(path, Use::kUpdate, &bytes, &error)) << path;
        EXPECT_TRUE(contains(error, "device")) << error;
    }
}

// A disk or volume takes an image over its first bytes only when forced; nothing is written.
TEST(WindowsResult, ADiskDeviceNeedsForce) {
    for (const char* path : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:"}) {
        ResultFile file;
        std::string error;
        EXPECT_EQ(file.open(path, false, &error), ResultFile::Opened::kNeedsForce) << path;
        EXPECT_TRUE(contains(error, "--force")) << error;
    }
}

TEST(WindowsReplace, AReadOnlyFileIsRefusedEvenWhenForced) {
    ScratchFolder folder;
    folder.write("ro.bin", patternBytes(100, 1));
    ASSERT_TRUE(
        SetFileAttributesW(widePath(folder.path("ro.bin")).c_str(), FILE_ATTRIBUTE_READONLY));
    for (const Use use : {Use::kUpdate, Use::kForcedUpdate}) {
        ImageFile file;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(file.read(folder.path("ro.bin"), use, &bytes, &error));
        EXPECT_TRUE(contains(error, "read-only")) << error;
    }
    WriteWarnings warnings;
    std::string error;
    EXPECT_FALSE(writeImage(folder.path("ro.bin"), patternBytes(100, 2), true, &warnings, &error));
    EXPECT_TRUE(contains(error, "read-only")) << error;
    EXPECT_EQ(folder.read("ro.bin"), patternBytes(100, 1));
    SetFileAttributesW(widePath(folder.path("ro.bin")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsReplace, KeepsTheHiddenFlag) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(100, 3));
    const std::wstring wide = widePath(folder.path("img.bin"));
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    ASSERT_TRUE(file.replace(bytes, patternBytes(100, 4), nullptr, &error)) << error;
    EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(folder.read("img.bin"), patternBytes(100, 4));
}

// The held update: another program that has the file open for writing is waited for, and the
// update reads what it left.
TEST(WindowsUpdate, WaitsForAWriterAndReadsWhatItWrote) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(4000, 5));
    HANDLE holder =
        CreateFileW(widePath(folder.path("img.bin")).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread release([holder] {
        Sleep(300);
        const std::vector<uint8_t> fresh = patternBytes(4000, 6);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(holder, fresh.data(), 4000, &written, nullptr));
        CloseHandle(holder);
    });
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    release.join();
    EXPECT_EQ(bytes, patternBytes(4000, 6));
}

// Windows names no standard output by path: only "-".
// Windows drops the dots and spaces that end a name; a result reports the name it got, and a
// file written there is found by it.
TEST(WindowsPathFacts, TheNameWrittenLosesItsTrailingDots) {
    const struct {
        const char* asked;
        const char* written;
    } cases[] = {{"y.bin...", "y.bin"},
                 {"d\\a. .", "d\\a"},
                 {"d/b.bin ", "d/b.bin"},
                 {"\\\\?\\C:\\x.", "\\\\?\\C:\\x."},
                 {"..", ".."},
                 {"d\\...", "d\\..."},
                 {"plain.bin", "plain.bin"}};
    for (const auto& c : cases) EXPECT_EQ(nameWritten(c.asked), c.written) << c.asked;
    ScratchFolder folder;
    WriteWarnings warnings;
    std::string error;
    ASSERT_TRUE(writeImage(folder.path("y.bin..."), patternBytes(64, 3), false, &warnings, &error))
        << error;
    EXPECT_TRUE(isExistingRegularFile(folder.path("y.bin")));
}

TEST(WindowsPathFacts, StandardOutputIsOnlyTheDash) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(4, 7));
    EXPECT_TRUE(isStandardOutput("-"));
    EXPECT_FALSE(isStandardOutput("CON"));
    EXPECT_FALSE(isStandardOutput(folder.path("img.bin")));
}

}  // namespace
}  // namespace cuxsum::files::test
