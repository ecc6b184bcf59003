// posix_files_test.cpp: what image_file.h and path_facts.h promise where Linux has the case:
// pipes and devices, links and the protected-symlinks rule, attributes, the flock, changes
// after the read, file-size limits and folders deeper than PATH_MAX.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "image_bytes.h"
#include "image_file.h"
#include "path_facts.h"
#include "platform_paths.h"
#include "scratch_folder.h"
#include "standard_streams.h"

namespace cuxsum::files::test {
namespace {

using Use = ImageFile::Use;

// The other image test defines the same function in the same outer namespace; the unnamed
// namespace keeps the two apart when they are linked together.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// For tests that need only the refusal and its text. The ImageFile ends with the call, so a test
// that goes on to replace has to read through an object of its own.
bool readFails(const std::string& path, Use use, std::string* error) {
    ImageFile file;
    std::vector<uint8_t> bytes;
    return !file.read(path, use, &bytes, error);
}

// ---- A file mapped for looking at

TEST(PosixMaps, AWrittenPageIsTheOnlyPartCompared) {
    ScratchFolder folder;
    // Asked of the system because page sizes differ between machines. Every offset below is a
    // multiple of it, as changes are told apart by page.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Large enough to be mapped: smaller files are read.
    folder.write("img.bin", patternBytes(1100 * page, 19));
    ImageBytes bytes;
    std::string error;
    ASSERT_TRUE(ImageFile().read(folder.path("img.bin"), &bytes, &error)) << error;
    ASSERT_TRUE(bytes.mapped());
    // Reading every page makes none of them the process's own.
    unsigned sum = 0;
    // Goes through workingView, which only reads. Unsigned, so that the sum may wrap.
    for (size_t i = 0; i < bytes.size(); ++i) sum += bytes.workingView()[i];
    // Using the sum keeps the compiler from dropping the loop as having no effect.
    EXPECT_GT(sum, 0u);
    std::vector<ByteRange> parts;
    ASSERT_TRUE(bytes.writtenParts(&parts));
    EXPECT_TRUE(parts.empty());
    // Pages 10, 11 and 40 are written, at different places within each page.
    bytes.working()[10 * page + 7] ^= 1;
    bytes.working()[11 * page] ^= 1;
    bytes.working()[40 * page + 1] ^= 1;
    ASSERT_TRUE(bytes.writtenParts(&parts));
    // Neighbouring pages join into one range, so three written pages give two parts.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].start, 10 * page);
    // The end is exclusive, and ranges are whole pages although single bytes were written. With
    // pages of 4096 bytes the first part runs from 40960 to 49152, the second from 163840 to
    // 167936.
    EXPECT_EQ(parts[0].end, 12 * page);
    EXPECT_EQ(parts[1].start, 40 * page);
    EXPECT_EQ(parts[1].end, 41 * page);
}

TEST(PosixMaps, AFileChangedOrCutShortUnderTheMapIsSeenWithoutACrash) {
    ScratchFolder folder;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const std::vector<uint8_t> old = patternBytes(1100 * page, 20);
    const std::string path = folder.path("img.bin");
    folder.write("img.bin", old);
    ImageBytes bytes;
    std::string error;
    ASSERT_TRUE(ImageFile().read(path, &bytes, &error)) << error;
    ASSERT_TRUE(bytes.mapped());
    // Another program writes a byte in place: its time moves on.
    struct stat info {};
    // Taken before the write below, to have the old modification time to count from.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Inverting the byte makes sure that it differs from what was read.
    const uint8_t other = static_cast<uint8_t>(old[3] ^ 0xFF);
    ASSERT_EQ(::pwrite(fd, &other, 1, 3), 1);
    // The time is moved on by five seconds by hand. Left to the system, a write in the same
    // timestamp tick as the read could show the same time.
    const timespec later[2] = {info.st_atim, {info.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::futimens(fd, later), 0);
    EXPECT_TRUE(bytes.changedSinceRead());
    // And cuts it short: the pages past its end read as zeros.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(page)), 0);
    ::close(fd);
    // Pages 500 and 1099 now lie wholly past the end of the file. Touching such a page of a plain
    // file map raises SIGBUS, so getting a zero here also shows that the process lives on.
    EXPECT_EQ(bytes.original()[500 * page + 1], 0);
    EXPECT_EQ(bytes.workingView()[1099 * page], 0);
    // The first page is still within the file. Byte 1 is looked at because byte 3 was overwritten
    // above.
    EXPECT_EQ(bytes.original()[1], old[1]);
    EXPECT_TRUE(bytes.changedSinceRead());
}

// Bytes decoded from a map (a programmer's text) are buffers of their own, and the map their
// source: it still tells a change of the file, and a cut short one.
TEST(PosixMaps, BytesDecodedFromAMapStillSeeTheFileChange) {
    ScratchFolder folder;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const std::string path = folder.path("img.hex");
    folder.write("img.hex", patternBytes(1100 * page, 21));
    ImageBytes bytes;
    std::string error;
    ASSERT_TRUE(ImageFile().read(path, &bytes, &error)) << error;
    ASSERT_TRUE(bytes.mapped());
    bytes.holdDecoded(patternBytes(64, 22));
    EXPECT_FALSE(bytes.mapped());
    EXPECT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.original()[5], patternBytes(64, 22)[5]);
    std::vector<ByteRange> parts;
    EXPECT_FALSE(bytes.writtenParts(&parts)) << "the map's pages are not the bytes worked on";
    EXPECT_FALSE(bytes.changedSinceRead());
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);
    EXPECT_TRUE(bytes.changedSinceRead());
}

// ---- Regular files only, refused without waiting or reading

TEST(PosixRead, PipesAndDevicesAreRefusedWithoutWaiting) {
    ScratchFolder folder;
    // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(folder.path("pipe.bin").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {folder.path("pipe.bin"), "pipe (FIFO)"},
        {"/dev/zero", "device"},  // would be read without end
    };
    for (const auto& c : cases) {
        for (const Use use : {Use::kRead, Use::kUpdate}) {
            std::string error;
            EXPECT_TRUE(readFails(c.path, use, &error)) << c.path;
            EXPECT_TRUE(contains(error, c.expected)) << error;
        }
    }
}

// ---- A pipe the shell names by its descriptor (/dev/fd/N, <(...)) is read as standard input

TEST(PosixStreams, APipeNamedByItsDescriptorIsReadAndWrittenThroughIt) {
    ScratchFolder folder;
    folder.write("plain.bin", patternBytes(4, 17));
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const std::string reading = "/dev/fd/" + std::to_string(ends[0]);
    const std::string writing = "/proc/self/fd/" + std::to_string(ends[1]);
    const int plain = ::open(folder.path("plain.bin").c_str(), O_RDONLY);
    ASSERT_GE(plain, 0);
    // Only a pipe or socket by its descriptor's name: a file open at a descriptor is reached
    // through its own name, and a name like one is no descriptor.
    EXPECT_TRUE(isStream(reading));
    EXPECT_TRUE(isStream(writing));
    EXPECT_TRUE(isStream("-"));
    EXPECT_FALSE(isStream("/dev/fd/" + std::to_string(plain)));
    for (const char* name : {"/dev/fd/", "/dev/fd/x1", "/dev/fd/1x", "/dev/fdx", "/dev/fd/99999",
                             "dev/fd/0", "/dev/fd/1234567890"}) {
        EXPECT_FALSE(isStream(name)) << name;
    }

    const std::vector<uint8_t> image = patternBytes(16384, 5);
    std::string error;
    ASSERT_TRUE(writeStream(writing, image, &error)) << error;
    ::close(ends[1]);
    std::vector<uint8_t> read;
    ASSERT_TRUE(readStream(reading, &read, &error)) << error;
    EXPECT_EQ(read, image);
    // The descriptor stays the caller's: read through a copy of it.
    EXPECT_NE(::fcntl(ends[0], F_GETFD), -1);

    // Each end one way, refused for the other by what it is; an empty pipe holds no image.
    ASSERT_EQ(::pipe(ends), 0);
    const std::string emptyEnd = "/dev/fd/" + std::to_string(ends[0]);
    EXPECT_FALSE(writeStream(emptyEnd, image, &error));
    EXPECT_TRUE(contains(error, "opened it for reading only")) << error;
    EXPECT_FALSE(readStream("/dev/fd/" + std::to_string(ends[1]), &read, &error));
    EXPECT_TRUE(contains(error, "opened it for writing only")) << error;
    ::close(ends[1]);
    EXPECT_FALSE(readStream(emptyEnd, &read, &error));
    EXPECT_TRUE(contains(error, emptyEnd)) << error;
    ::close(ends[0]);
    ::close(plain);
}

// ---- Changes after the read

TEST(PosixUpdate, AChangeOfTheSameSizeWithItsTimesPutBackIsSeen) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(20000, 1));
    struct stat before {};
    // The times are noted before the change, so that they can be put back after it.
    ASSERT_EQ(::stat(folder.path("img.bin").c_str(), &before), 0);
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    // Another program, which takes no lock, changes one byte and puts the time back.
    std::vector<uint8_t> changed = bytes;
    changed[12345] ^= 1;
    folder.write("img.bin", changed);
    // Size, access time and modification time now match the file that was read. The change time
    // can't be set this way and moves on, and the bytes differ too.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.path("img.bin").c_str(), times, 0), 0);
    // The caller passes exactly what it read, so the mismatch lies in the file alone.
    EXPECT_FALSE(file.replace(bytes, patternBytes(20000, 2), nullptr, &error));
    EXPECT_TRUE(contains(error, "it changed since it was read")) << error;
    EXPECT_EQ(folder.read("img.bin"), changed);
    EXPECT_FALSE(folder.hasLeftovers());
}

TEST(PosixUpdate, AnotherFileInItsPlaceIsLeftAlone) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(300, 3));
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    folder.write("other.bin", patternBytes(300, 4));
    // The rename puts a different file of the same size under the name. The object still belongs
    // to the one it read.
    ASSERT_EQ(::rename(folder.path("other.bin").c_str(), folder.path("img.bin").c_str()), 0);
    EXPECT_FALSE(file.replace(bytes, patternBytes(300, 5), nullptr, &error));
    // Its own message, apart from "it changed since it was read": here the file was swapped, not
    // edited.
    EXPECT_TRUE(contains(error, "another file took its place")) << error;
    EXPECT_EQ(folder.read("img.bin"), patternBytes(300, 4));
}

// ---- The locked read: an update waits for the lock and reads what its holder left

TEST(PosixUpdate, WaitsForTheLockAndReadsWhatItsHolderWrote) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(4000, 6));
    const int holder = ::open(folder.path("img.bin").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock belongs to the open file description, so it also holds off another open of the same
    // file within this process. That is why one process is enough for the test.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The main thread reaches its read during the 300 ms and has to wait. The new bytes are
    // written before the close, which drops the lock, so a reader that waited can't see the old
    // ones.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<uint8_t> fresh = patternBytes(4000, 7);
        EXPECT_EQ(::pwrite(holder, fresh.data(), fresh.size(), 0), 4000);
        ::close(holder);
    });
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT and not ASSERT: returning from here would destroy a thread that is not yet joined,
    // which ends the whole process.
    EXPECT_TRUE(file.read(folder.path("img.bin"), Use::kUpdate, &bytes, &error)) << error;
    release.join();
    // Without the wait, or with bytes read before the lock was taken, this would be the old
    // pattern.
    EXPECT_EQ(bytes, patternBytes(4000, 7));
}

// ---- Attributes, owner and write protection

TEST(PosixReplace, KeepsModeExtendedAttributesAndOwner) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(500, 8));
    const std::string path = folder.path("img.bin");
    // Only root can give a file to another owner, so the owner is set and checked only then. The
    // mode is checked for everyone.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
    }
    // After the owner, which clears the set-group-ID bit.
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    // Not every file system takes user attributes. Where setting one fails, the check at the end
    // is left out rather than failed.
    const bool attributes = ::setxattr(path.c_str(), "user.cuxsum", "kept", 4, 0) == 0;
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(path, Use::kUpdate, &bytes, &error)) << error;
    ASSERT_TRUE(file.replace(bytes, patternBytes(500, 9), nullptr, &error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky. The set-group-ID bit is the telling one, as a change of owner made after the
    // chmod would lose it.
    EXPECT_EQ(after.st_mode & 07777, 02640u);
    if (root) {
        EXPECT_EQ(after.st_uid, 4242u);
        EXPECT_EQ(after.st_gid, 4343u);
    }
    if (attributes) {
        // The attribute is stored as four bytes with no terminator. The zeros in the buffer end
        // the text for the comparison below.
        char value[8] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.cuxsum", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
}

TEST(PosixReplace, AFileWithoutWritePermissionNeedsForceEvenForRoot) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(500, 10));
    const std::string path = folder.path("img.bin");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    // The kernel lets root open such a file for writing, so trying the open would not do: the
    // refusal has to come from the mode bits.
    EXPECT_TRUE(readFails(path, Use::kUpdate, &error));
    EXPECT_TRUE(contains(error, "write-protected")) << error;
    ImageFile file;
    std::vector<uint8_t> bytes;
    // kForcedUpdate lifts the write protection for this update only. The new file is given mode
    // 0444 again, as checked below.
    ASSERT_TRUE(file.read(path, Use::kForcedUpdate, &bytes, &error)) << error;
    ASSERT_TRUE(file.replace(bytes, patternBytes(500, 11), nullptr, &error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(folder.read("img.bin"), patternBytes(500, 11));
}

// ---- Links

TEST(PosixLinks, AnUpdateThroughALinkReplacesItsFileAndKeepsTheLink) {
    ScratchFolder folder;
    folder.write("img.bin", patternBytes(100, 12));
    // The target is relative, so it counts from the folder of the link and not from the current
    // folder of the process.
    ASSERT_EQ(::symlink("img.bin", folder.path("link.bin").c_str()), 0);
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(folder.path("link.bin"), Use::kUpdate, &bytes, &error)) << error;
    ASSERT_TRUE(file.replace(bytes, patternBytes(100, 13), nullptr, &error)) << error;
    struct stat link {};
    // lstat looks at the link itself. stat would follow it and report a regular file, even if the
    // link had been replaced by one.
    ASSERT_EQ(::lstat(folder.path("link.bin").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(folder.read("img.bin"), patternBytes(100, 13));
    // A symbolic link and its target are the same place, since a write through one reaches the
    // other.
    EXPECT_TRUE(isSamePlace(folder.path("link.bin"), folder.path("img.bin")));
}

TEST(PosixLinks, ADanglingLinkCreatesItsTargetAndALoopIsRefused) {
    ScratchFolder folder;
    ASSERT_EQ(::mkdir(folder.path("sub").c_str(), 0755), 0);
    // The target's folder exists but the file doesn't, so there is something to create and a place
    // to create it in.
    ASSERT_EQ(::symlink("sub/new.bin", folder.path("dangling.bin").c_str()), 0);
    // With the next line this makes the loop: a.bin leads to b.bin and b.bin back to a.bin.
    ASSERT_EQ(::symlink("b.bin", folder.path("a.bin").c_str()), 0);
    ASSERT_EQ(::symlink("a.bin", folder.path("b.bin").c_str()), 0);
    WriteWarnings warnings;
    std::string error;
    // Force is false and still enough: the link exists, but no file stands where it leads.
    ASSERT_TRUE(
        writeImage(folder.path("dangling.bin"), patternBytes(64, 14), false, &warnings, &error))
        << error;
    EXPECT_EQ(folder.read("sub/new.bin"), patternBytes(64, 14));
    struct stat link {};
    ASSERT_EQ(::lstat(folder.path("dangling.bin").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    // Force is set, so it is the loop and not an existing name that stops the write.
    EXPECT_FALSE(writeImage(folder.path("a.bin"), patternBytes(64, 14), true, &warnings, &error));
    EXPECT_TRUE(contains(error, "loop of symbolic links")) << error;
    std::vector<uint8_t> bytes;
    // Here the loop sits in the folder part of the path, which has to be followed before the last
    // name is looked at.
    EXPECT_TRUE(readFails(folder.path("a.bin/x.bin"), Use::kRead, &error));
    EXPECT_TRUE(contains(error, "loop")) << error;
}

// The kernel's protected-symlinks rule, kept whatever the system's setting: in a sticky folder
// that everyone may write, a link of another user is not followed unless the folder is theirs.
// Root makes the other user's link with lchown.
TEST(PosixLinks, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
    ScratchFolder folder;
    ASSERT_EQ(::mkdir(folder.path("shared").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(folder.path("shared").c_str(), 01777), 0);
    const struct {
        const char* name;
        uid_t owner;
        bool followed;
    } cases[] = {
        {"shared/own.bin", 0, true},
        {"shared/planted.bin", 4242, false},
    };
    folder.write("shared/plain.bin", patternBytes(64, 14));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file read from the folder just before: the link is still judged, not looked up in
        // the folder held since.
        std::string plainError;
        EXPECT_FALSE(readFails(folder.path("shared/plain.bin"), Use::kRead, &plainError));
        folder.write("img.bin", patternBytes(64, 15));
        ASSERT_EQ(::symlink(folder.path("img.bin").c_str(), folder.path(c.name).c_str()), 0);
        ASSERT_EQ(::lchown(folder.path(c.name).c_str(), c.owner, c.owner), 0);
        std::string error;
        EXPECT_EQ(readFails(folder.path(c.name), Use::kRead, &error), !c.followed) << error;
        WriteWarnings warnings;
        EXPECT_EQ(writeImage(folder.path(c.name), patternBytes(64, 16), true, &warnings, &error),
                  c.followed)
            << error;
        if (!c.followed) {
            EXPECT_TRUE(contains(error, "symbolic link")) << error;
            EXPECT_EQ(folder.read("img.bin"), patternBytes(64, 15));
        }
    }
    // Not sticky: the same link is followed.
    ASSERT_EQ(::chmod(folder.path("shared").c_str(), 0777), 0);
    std::string error;
    EXPECT_FALSE(readFails(folder.path("shared/planted.bin"), Use::kRead, &error)) << error;
}

// A batch's names in one folder are looked up in the folder held since the first; what a name
// there is (a file, a link to elsewhere, nothing, a folder) reads as a walk of its path reads it.
TEST(PosixRead, NamesInTheFolderOfTheLastReadReadAsTheirPathsLeadTo) {
    ScratchFolder folder;
    ASSERT_EQ(::mkdir(folder.path("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.path("b").c_str(), 0755), 0);
    folder.write("a/x.bin", patternBytes(64, 21));
    folder.write("a/y.bin", patternBytes(64, 22));
    folder.write("b/x.bin", patternBytes(64, 23));
    ASSERT_EQ(::symlink("../b/x.bin", folder.path("a/link.bin").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.path("a/sub").c_str(), 0755), 0);
    const struct {
        const char* name;
        int seed;  // the bytes read, or 0 for a read that fails with `error`
        const char* error;
    } reads[] = {
        {"a/x.bin", 21, ""},
        {"a/y.bin", 22, ""},
        {"a/link.bin", 23, ""},
        {"a/y.bin", 22, ""},
        {"a/none.bin", 0, "No such file or directory"},
        {"a/sub", 0, "it is a directory"},
        {"b/x.bin", 23, ""},
        {"a/x.bin", 21, ""},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        ImageBytes bytes;
        std::string error;
        const bool read = ImageFile().read(folder.path(r.name), &bytes, &error);
        EXPECT_EQ(read, r.seed != 0) << error;
        if (r.seed != 0) {
            const std::vector<uint8_t> expected = patternBytes(64, static_cast<uint8_t>(r.seed));
            EXPECT_TRUE(bytes.original().size() == expected.size() &&
                        std::equal(expected.begin(), expected.end(), bytes.original().begin()));
        } else {
            EXPECT_TRUE(contains(error, r.error)) << error;
        }
    }
}

// A large result goes straight to the disk in aligned pieces and its tail through the cache:
// whatever the length and wherever the bytes lie, the file holds exactly them.
TEST(PosixResult, LargeResultsHoldTheirBytesWhateverTheirLengthAndPlace) {
    ScratchFolder folder;
    const size_t mib = size_t{1} << 20;
    const size_t largest = 9 * mib + 1;
    // Page-aligned, as a map is, and one byte past that, as no direct write takes.
    void* room =
        ::mmap(nullptr, largest + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    const std::vector<uint8_t> pattern = patternBytes(largest + 1, 31);
    std::copy(pattern.begin(), pattern.end(), static_cast<uint8_t*>(room));
    for (const size_t length : {4 * mib - 1, 4 * mib, 4 * mib + 3 * 4096 + 5, largest}) {
        for (const size_t skew : {size_t{0}, size_t{1}}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, " + std::to_string(skew) + " off");
            const ByteView bytes(static_cast<const uint8_t*>(room) + skew, length);
            for (const bool replace : {false, true}) {
                WriteWarnings warnings;
                std::string error;
                ASSERT_TRUE(writeImage(folder.path("big.bin"), bytes, replace, &warnings, &error))
                    << error;
                const std::vector<uint8_t> read = folder.read("big.bin");
                EXPECT_TRUE(read.size() == length &&
                            std::equal(read.begin(), read.end(), pattern.begin() + skew));
            }
            ASSERT_EQ(::unlink(folder.path("big.bin").c_str()), 0);
        }
    }
    ::munmap(room, largest + 1);
}

// ---- Devices as results

TEST(PosixResult, ABlockDeviceNeedsForce) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    ScratchFolder folder;
    // A node for the first loop device; nothing is written through it.
    if (::mknod(folder.path("disk").c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    ResultFile file;
    std::string error;
    // Opening without force only asks, and the test ends before any write. The answer is
    // kNeedsForce and not kFailed, so --force would lift it.
    EXPECT_EQ(file.open(folder.path("disk"), false, &error), ResultFile::Opened::kNeedsForce);
    EXPECT_TRUE(contains(error, "block device")) << error;
    EXPECT_TRUE(contains(error, "--force")) << error;
}

TEST(PosixResult, StandardOutputByPath) {
    ScratchFolder folder;
    folder.write("other.bin", patternBytes(4, 17));
    // The redirection creates out.bin, so the path names an existing file by the time it is asked
    // about.
    const StandardStreamFromFile out(StandardStreamFromFile::Stream::kOutput,
                                     folder.path("out.bin"));
    // Found by the file behind descriptor 1 and not by the name: a plain path counts too once
    // standard output leads there.
    EXPECT_TRUE(isStandardOutput(folder.path("out.bin")));
    EXPECT_TRUE(isStandardOutput("/dev/stdout"));
    // An existing regular file in the same folder, so being a file there is not enough to count.
    EXPECT_FALSE(isStandardOutput(folder.path("other.bin")));
}

// ---- A file-size limit is an error of the write, not the end of the process

TEST(PosixResult, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
    ScratchFolder folder;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // Only the soft limit is lowered. The hard one stays, so a process without privileges can
    // raise the soft limit again. The image of 65536 bytes is well past these 16384.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    WriteWarnings warnings;
    std::string error;
    // The result is kept and checked only after the limit is back. A check that failed under the
    // limit could itself be writing its report to a file, and an early return would leave the
    // limit on for later tests.
    const bool written =
        writeImage(folder.path("big.bin"), patternBytes(64 * 1024, 18), false, &warnings, &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    // The system's text for EFBIG. Passing the limit also raises SIGXFSZ, which ends the process
    // by default, so arriving here shows that the signal did not.
    EXPECT_TRUE(contains(error, "File too large")) << error;
    EXPECT_TRUE(folder.names().empty());
}

// ---- Folders deeper than PATH_MAX

// Makes `levels` nested folders of one long name under `top`, and a file in the deepest;
// returns the file's path relative to `top`. Every step is relative to a folder handle.
std::string makeDeepFile(const std::string& top, int levels, const std::vector<uint8_t>& bytes) {
    // 200 bytes stay below the 255 that Linux file systems commonly allow for one name, so only
    // the path as a whole gets too long.
    const std::string name(200, 'd');
    std::string path;
    // An O_PATH handle can't be read or written, but it serves as the starting point for mkdirat
    // and openat, which is all that is needed.
    int at = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels; ++level) {
        ::mkdirat(at, name.c_str(), 0755);
        // The next folder is opened while the current one is still open, since its name is
        // relative to it. Only then is the current handle closed.
        const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        path += name + "/";
    }
    const int fd = ::openat(at, "img.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ::close(at);
    return path + "img.bin";
}

// Removes what makeDeepFile made, from the deepest folder up.
void removeDeep(const std::string& top, int levels) {
    // Must stay the same name as in makeDeepFile, or nothing is found.
    const std::string name(200, 'd');
    // Entry 0 is the top folder and entry n the folder at level n. All of them stay open, because
    // each is needed again on the way back up.
    std::vector<int> folders{::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int level = 0; level < levels; ++level) {
        folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    }
    // The result of the removal is not looked at, so it doesn't matter if one of the two files was
    // never made.
    for (const char* file : {"img.bin", "out.bin"}) ::unlinkat(folders.back(), file, 0);
    // A folder can be removed only when it is empty, hence the deepest first. With 24 levels, the
    // first round closes entry 24 and removes that folder by its name in entry 23.
    for (int level = levels; level > 0; --level) {
        ::close(folders[static_cast<size_t>(level)]);
        ::unlinkat(folders[static_cast<size_t>(level) - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(folders[0]);
}

TEST(PosixDeepFolders, ReadReplaceAndWriteBeyondPathMax) {
    ScratchFolder folder;
    const int levels = 24;  // 24 names of 200 bytes: 4824 bytes, past PATH_MAX's 4096
    const std::string inner = makeDeepFile(folder.path(""), levels, patternBytes(1000, 19));
    const std::string path = folder.path(inner);
    // Guards the point of the test: a path that fits into PATH_MAX would pass with an ordinary
    // open as well.
    ASSERT_GT(path.size(), size_t{PATH_MAX});
    ImageFile file;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file.read(path, Use::kUpdate, &bytes, &error)) << error;
    EXPECT_EQ(bytes, patternBytes(1000, 19));
    EXPECT_TRUE(file.replace(bytes, patternBytes(1000, 20), nullptr, &error)) << error;
    // The same object reads again after its replace, and it has to find the new file by the same
    // long path.
    ASSERT_TRUE(file.read(path, Use::kRead, &bytes, &error)) << error;
    EXPECT_EQ(bytes, patternBytes(1000, 20));
    // Cuts off the seven characters of img.bin and keeps the slash before them, so the result
    // lands in the deepest folder.
    const std::string out = path.substr(0, path.size() - 7) + "out.bin";
    WriteWarnings warnings;
    EXPECT_TRUE(writeImage(out, patternBytes(10, 21), false, &warnings, &error)) << error;
    // Taken down through folder handles, because a call with the full path would fail with
    // ENAMETOOLONG.
    removeDeep(folder.path(""), levels);
}

}  // namespace
}  // namespace cuxsum::files::test
