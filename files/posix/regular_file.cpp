// regular_file.cpp: regular files opened, read, compared and written relative to their folder.
#include "posix/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "binary_streams.h"

namespace cuxsum::files {
namespace {

// Takes a regular file from its folder handle and name to an open descriptor, then reads, compares
// or writes through that descriptor. The stat that openRegular fills is the reference for later
// steps: placeStillNames checks that the name still leads to the same inode, and unchangedSince
// compares size and times as well. Most failures come back as text, with an empty string for
// success, while writeAll leaves its reason in errno.
bool sameTimes(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string kindProblem(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISFIFO(mode)) return "it is a pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

Descriptor openRegular(const Place& place, struct stat* info, std::string* problem,
                       bool lookAgain) {
    if (place.seenKnown && !lookAgain) {
        *info = place.seen;
    } else if (::fstatat(place.folder.get(), place.name.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0) {
        *problem = std::strerror(errno);
        return Descriptor();
    }
    *problem = kindProblem(info->st_mode);
    if (!problem->empty()) return Descriptor();
    // O_NOFOLLOW and O_NONBLOCK: whatever was put there since, a link is not followed and a pipe
    // is not waited on.
    Descriptor fd(::openat(place.folder.get(), place.name.c_str(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        *problem = errno == ELOOP ? "it was replaced by a symbolic link" : std::strerror(errno);
        return Descriptor();
    }
    if (::fstat(fd.get(), info) != 0) {
        *problem = std::strerror(errno);
    } else {
        *problem = kindProblem(info->st_mode);
    }
    // Reads of a regular file never wait, O_NONBLOCK or not; a device's reads are made to wait.
    const bool waits = problem->empty() && !S_ISREG(info->st_mode);
    const int flags = waits ? ::fcntl(fd.get(), F_GETFL) : 0;
    if (waits && (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        *problem = std::strerror(errno);
    }
    if (!problem->empty()) return Descriptor();
    return fd;
}

bool placeStillNames(const Place& place, const struct stat& info) {
    struct stat now {};
    return ::fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

// The change time catches a rewrite of equal length whose modification time was set back. It also
// moves on a chmod or a new hard link, so those count as changes too.
bool unchangedSince(const struct stat& before, const struct stat& now) {
    return before.st_dev == now.st_dev && before.st_ino == now.st_ino &&
           before.st_size == now.st_size && sameTimes(before.st_mtim, now.st_mtim) &&
           sameTimes(before.st_ctim, now.st_ctim);
}

std::string writeProtectedReason() {
    return "it is write-protected (no one has write permission); --force replaces it all the "
           "same; it was left as it was";
}

std::string writeProtection(const Place& place, const struct stat& info, bool force) {
    if ((info.st_mode & 0222) == 0) return force ? "" : writeProtectedReason();
    if (::faccessat(place.folder.get(), place.name.c_str(), W_OK, AT_EACCESS) == 0) return "";
    return std::string("you may not write to it (") + std::strerror(errno) +
           "); it was left as it was";
}

std::string readWhole(int fd, size_t size, std::vector<uint8_t>* bytes) {
    bytes->resize(size);
    return readWhole(fd, size, bytes->data());
}

std::string readWhole(int fd, size_t size, uint8_t* bytes) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) return "the file shrank while it was read";
        done += static_cast<size_t>(got);
    }
    return "";
}

std::string contentChange(int fd, ByteView expected) {
    std::vector<uint8_t> chunk(256 * 1024);
    size_t done = 0;
    for (;;) {
        // pread takes its own offset, so the position that readWhole left at the end does not
        // matter.
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("it could not be read again: ") + std::strerror(errno);
        if (got == 0) break;
        const size_t length = static_cast<size_t>(got);
        // done never passes expected.size(), so the subtraction cannot wrap. With 300000 expected
        // bytes, a first chunk of 262144 leaves 37856; a longer second chunk means the file grew,
        // and memcmp is not reached.
        if (length > expected.size() - done ||
            std::memcmp(chunk.data(), expected.data() + done, length) != 0) {
            return "it changed since it was read";
        }
        done += length;
    }
    return done == expected.size() ? "" : "it changed since it was read";
}

namespace {

// One huge write makes the kernel prepare the page cache for all of it at once, which for 1 GiB
// took longer than the copy itself. 64 KiB at a time measured steady at 1.2x cp; 256 KiB and
// 1 MiB were faster in some runs but twice as slow in others.
constexpr size_t kWriteChunk = 64 << 10;

// A large result goes to the disk straight from the process's pages (O_DIRECT), 4 MiB at a time:
// the page cache's fresh pages (each zeroed, then filled with a copy) were most of a 1 GiB
// write's time, and a direct write of 1 GiB and its flush took 0.24 s against cp and sync's
// 0.36 s here. Below 4 MiB the cache's write and flush are as quick and a direct write's wait
// is not worth it. Bytes, flush and failures are those of the buffered write; where the
// filesystem takes no direct writes, or the bytes are not aligned for them, it is the buffered
// write.
constexpr size_t kDirectFrom = 4 << 20;
constexpr size_t kDirectChunk = 4 << 20;
// The alignment of a direct write's memory, position and length: a page, which every block size
// of a disk divides.
constexpr size_t kDirectAlignment = 4096;

// Writes from `*done` up to `size`, `chunk` bytes a call, adding to `*done`; false with errno
// set on a failure. With `direct`, a short write ends it: the position is no longer aligned.
bool writeChunks(int fd, const uint8_t* data, size_t size, size_t chunk, bool direct,
                 size_t* done) {
    while (*done < size) {
        const size_t length = std::min(chunk, size - *done);
        const ssize_t written = ::write(fd, data + *done, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        *done += static_cast<size_t>(written);
        if (direct && static_cast<size_t>(written) != length) return true;
    }
    return true;
}

// Writes the aligned part of `bytes` directly where that can be done, adding to `done`; false
// with errno set on a failure that the buffered write would meet too.
bool writeDirect(int fd, ByteView bytes, size_t* done) {
    struct stat info {};
    const size_t aligned = bytes.size() / kDirectAlignment * kDirectAlignment;
    if (bytes.size() < kDirectFrom ||
        reinterpret_cast<uintptr_t>(bytes.data()) % kDirectAlignment != 0 ||
        ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::lseek(fd, 0, SEEK_CUR) % static_cast<off_t>(kDirectAlignment) != 0) {
        return true;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) return true;
    bool ok = writeChunks(fd, bytes.data(), aligned, kDirectChunk, true, done);
    // EINVAL: the filesystem turned the direct write down; nothing of that chunk was written.
    if (!ok && errno == EINVAL) ok = true;
    const int failed = errno;
    if (::fcntl(fd, F_SETFL, flags) != 0 && ok) return false;
    errno = failed;
    return ok;
}

}  // namespace

bool writeAll(int fd, ByteView bytes) {
    failWritesPastSizeLimit();
    size_t done = 0;
    if (!writeDirect(fd, bytes, &done)) return false;
    return writeChunks(fd, bytes.data(), bytes.size(), kWriteChunk, false, &done);
}

}  // namespace cuxsum::files
