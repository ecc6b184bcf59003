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
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("it could not be read again: ") + std::strerror(errno);
        if (got == 0) break;
        const size_t length = static_cast<size_t>(got);
        if (length > expected.size() - done ||
            std::memcmp(chunk.data(), expected.data() + done, length) != 0) {
            return "it changed since it was read";
        }
        done += length;
    }
    return done == expected.size() ? "" : "it changed since it was read";
}

// One huge write makes the kernel prepare the page cache for all of it at once, which for 1 GiB
// took longer than the copy itself. 64 KiB at a time measured steady at 1.2x cp; 256 KiB and
// 1 MiB were faster in some runs but twice as slow in others.
constexpr size_t kWriteChunk = 64 << 10;

bool writeAll(int fd, ByteView bytes) {
    failWritesPastSizeLimit();
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t length = std::min(kWriteChunk, bytes.size() - done);
        const ssize_t written = ::write(fd, bytes.data() + done, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace cuxsum::files
