// image_file.cpp: image files on Linux: read whole under an advisory lock, replaced by
// rename.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "image_file.h"
#include "posix/file_replace.h"
#include "posix/link_target.h"

namespace cuxsum::files {
namespace {

// How long an update waits for another update of the same file before it gives up.
constexpr int kLockWaitMilliseconds = 30000;

std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

// Why a file of this kind is no image; "" for a regular file.
std::string kindProblem(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISFIFO(mode)) return "it is a pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

bool sameTimes(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file is still what `before` saw: the same one, with the same length and times.
bool unchanged(const struct stat& before, const struct stat& now) {
    return before.st_dev == now.st_dev && before.st_ino == now.st_ino &&
           before.st_size == now.st_size && sameTimes(before.st_mtim, now.st_mtim) &&
           sameTimes(before.st_ctim, now.st_ctim);
}

// Whether the name `path` still leads to the file open at `info`.
bool pathStillNames(const std::string& path, const struct stat& info) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == info.st_dev &&
           now.st_ino == info.st_ino;
}

// Waits for the exclusive lock; "" once held, or why not. Filesystems without locks (some
// network ones) are updated without it: the check before the rename still catches a change.
std::string lockForUpdate(int fd) {
    for (int waited = 0;; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return "";
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return "";
        if (errno != EWOULDBLOCK) return std::strerror(errno);
        if (waited >= kLockWaitMilliseconds) {
            return "another update of it has been running for " +
                   std::to_string(kLockWaitMilliseconds / 1000) + " s; try again when it ends";
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// Opens the regular file at `path` without waiting on a pipe or device, then for blocking reads.
int openRegular(const std::string& path, struct stat* info, std::string* problem) {
    // Looked at before it is opened: opening some devices has effects of its own.
    if (::stat(path.c_str(), info) != 0) {
        *problem = std::strerror(errno);
        return -1;
    }
    *problem = kindProblem(info->st_mode);
    if (!problem->empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return -1;
    }
    // And again: something else may have been put there in between.
    if (::fstat(fd, info) != 0) {
        *problem = std::strerror(errno);
    } else {
        *problem = kindProblem(info->st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (problem->empty() && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        *problem = std::strerror(errno);
    }
    if (!problem->empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readWhole(int fd, size_t size, std::vector<uint8_t>* bytes) {
    bytes->resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes->data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) return "the file shrank while it was read";
        done += static_cast<size_t>(got);
    }
    return "";
}

// Devices and pipes take the bytes where they stand: replacing them would break the system.
bool writeInto(const std::string& shown, const std::string& place,
               const std::vector<uint8_t>& bytes, std::string* error) {
    const int fd = ::open(place.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = failure("cannot open", shown);
        return false;
    }
    const bool ok = writeAll(fd, bytes);
    if (!ok) *error = failure("cannot write", shown);
    if (::close(fd) != 0 && ok) {
        *error = failure("cannot write", shown);
        return false;
    }
    return ok;
}

std::string writeProtection(const std::string& path) {
    if (::access(path.c_str(), W_OK) == 0) return "";
    return std::string("you may not write to it (") + std::strerror(errno) +
           "); it was left as it was";
}

}  // namespace

struct ImageFile::Held {
    std::string path;   // as the user named it
    std::string place;  // the file itself, links resolved: what the rename replaces
    ReplacedFile file;  // open and locked from the read on
    bool update = false;

    ~Held() {
        if (file.fd >= 0) ::close(file.fd);
    }
};

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;

bool ImageFile::read(const std::string& path, Use use, std::vector<uint8_t>* bytes,
                     std::string* error) {
    held_.reset();
    auto held = std::make_unique<Held>();
    held->path = path;
    held->update = use == Use::kUpdate;
    std::string problem;
    // A file replaced by another update while this one waited for the lock is opened anew:
    // the lock must be on the file the name leads to.
    for (int attempt = 0; attempt < 100 && held->file.fd < 0 && problem.empty(); ++attempt) {
        const int fd = openRegular(path, &held->file.info, &problem);
        if (fd < 0) break;
        if (held->update) {
            problem = writeProtection(path);
            if (problem.empty()) problem = lockForUpdate(fd);
            if (problem.empty() && ::fstat(fd, &held->file.info) != 0) {
                problem = std::strerror(errno);
            }
            if (problem.empty() && !pathStillNames(path, held->file.info)) {
                ::close(fd);
                continue;
            }
        }
        held->file.fd = fd;
    }
    if (problem.empty() && held->file.fd < 0) problem = "it keeps being replaced";
    if (problem.empty()) problem = imageSizeProblem(static_cast<uint64_t>(held->file.info.st_size));
    if (problem.empty()) {
        try {
            problem = readWhole(held->file.fd, static_cast<size_t>(held->file.info.st_size), bytes);
        } catch (const std::bad_alloc&) {
            bytes->clear();
            bytes->shrink_to_fit();
            *error = notEnoughMemoryToRead(path);
            return false;
        }
    }
    if (problem.empty() && held->update) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            held->place = real;
            std::free(real);
        } else {
            problem = std::strerror(errno);
        }
    }
    if (!problem.empty()) {
        *error = (held->update ? "cannot update '" : "cannot read '") + path + "': " + problem;
        return false;
    }
    if (held->update) held_ = std::move(held);
    return true;
}

bool ImageFile::replace(const std::vector<uint8_t>& bytes, WriteWarnings* warnings,
                        std::string* error) {
    if (!held_) {
        *error = "cannot replace an image that was not read for an update";
        return false;
    }
    const Held& held = *held_;
    const auto stillAsRead = [&held]() -> std::string {
        struct stat now {};
        if (::fstat(held.file.fd, &now) != 0 || !unchanged(held.file.info, now)) {
            return "it changed since it was read";
        }
        if (!pathStillNames(held.place, now))
            return "another file took its place since it was read";
        return "";
    };
    const bool ok =
        replaceFile(held.path, held.place, &held.file, bytes, stillAsRead, warnings, error);
    // The lock ends with the old file, now unnamed: an update that waited finds the new one.
    held_.reset();
    return ok;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, WriteWarnings* warnings,
                std::string* error) {
    std::string place;
    std::string why;
    if (!linkTarget(path, &place, &why)) {
        *error = "cannot write '" + path + "': " + why;
        return false;
    }
    struct stat existing {};
    if (::stat(place.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            *error = failure("cannot write", path);
            return false;
        }
        return replaceFile(path, place, nullptr, bytes, nullptr, warnings, error);
    }
    if (S_ISDIR(existing.st_mode)) {
        *error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    if (!S_ISREG(existing.st_mode)) return writeInto(path, place, bytes, error);

    why = writeProtection(place);
    ReplacedFile replaced;
    if (why.empty()) replaced.fd = openRegular(place, &replaced.info, &why);
    if (!why.empty()) {
        *error = "cannot write '" + path + "': " + why;
        return false;
    }
    const auto stillThere = [&replaced, &place]() -> std::string {
        struct stat now {};
        if (::fstat(replaced.fd, &now) != 0 || !unchanged(replaced.info, now) ||
            !pathStillNames(place, now)) {
            return "it changed while it was written";
        }
        return "";
    };
    const bool ok = replaceFile(path, place, &replaced, bytes, stillThere, warnings, error);
    ::close(replaced.fd);
    return ok;
}

}  // namespace cuxsum::files
