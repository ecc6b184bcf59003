// result_file.cpp: where --output and stack write on Linux: a held file replaced, a new one
// created without replacing, or a device written into.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "image_file.h"
#include "posix/file_lock.h"
#include "posix/file_replace.h"
#include "posix/folder_walk.h"
#include "posix/regular_file.h"

namespace cuxsum::files {
namespace {

// Turns a path into a held target, then puts the result there in one of three ways.
// ResultFile::open looks at the entry, picks the kind and keeps both in held_; write acts on that
// kind, so it needs an open that returned kReady. An existing regular file is locked from open on,
// whereas a new name is merely noted. If another file takes that name first, write either refuses
// or, with force, locks the newcomer and joins the replacing path.
enum class Kind { kNew, kRegular, kDevice };

// Reads errno, so it has to be called before another system call can overwrite it.
std::string failure(const std::string& what, const std::string& shown) {
    return what + " '" + shown + "': " + std::strerror(errno);
}

// Devices and pipes take the bytes where they stand: replacing them would break the system.
bool writeInto(const std::string& shown, const Place& place, ByteView bytes, std::string* error) {
    // Without O_NONBLOCK, opening a pipe waits until it has a reader. O_NOFOLLOW makes the open
    // fail if a link has taken the name.
    const Descriptor fd(::openat(place.folder.get(), place.name.c_str(),
                                 O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        *error = failure("cannot open", shown);
        return false;
    }
    // Without O_TRUNC a regular file put there since would be written over in part.
    if (S_ISREG(info.st_mode)) {
        *error = "cannot write '" + shown +
                 "': a regular file took the device's place while the result was made; it was "
                 "left as it was";
        return false;
    }
    if (!writeAll(fd.get(), bytes)) {
        *error = failure("cannot write", shown);
        return false;
    }
    return true;
}

}  // namespace

struct ResultFile::Held {
    std::string path;
    bool force = false;
    Place place;
    Kind kind = Kind::kNew;
    ReplacedFile file;  // for kRegular: open and locked
    Descriptor fd;      // owns file.fd
};

ResultFile::ResultFile() = default;
ResultFile::~ResultFile() = default;

ResultFile::Opened ResultFile::open(const std::string& path, bool force, std::string* error) {
    held_.reset();
    auto held = std::make_unique<Held>();
    held->path = path;
    // Kept for write, which consults it when a file appears under a name that was free here.
    held->force = force;
    std::string why;
    if (!findPlace(path, &held->place, &why)) {
        *error = "cannot write '" + path + "': " + why;
        return Opened::kFailed;
    }
    struct stat info {};
    if (::fstatat(held->place.folder.get(), held->place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) !=
        0) {
        // ENOENT alone means a free name; after another error, such as a denied search of the
        // folder, nothing is known about the entry.
        if (errno != ENOENT) {
            *error = failure("cannot write", path);
            return Opened::kFailed;
        }
        held->kind = Kind::kNew;
    } else if (S_ISDIR(info.st_mode)) {
        *error = "cannot write '" + path + "': it is a directory";
        return Opened::kFailed;
    } else if (S_ISBLK(info.st_mode) && !force) {
        *error = path +
                 " is a block device (a disk or a partition): the image would be written over "
                 "its first bytes; --force writes it";
        return Opened::kNeedsForce;
    } else if (!S_ISREG(info.st_mode)) {
        // Pipes, character devices and sockets arrive here, and block devices once force is given.
        held->kind = Kind::kDevice;
    } else if (!force) {
        *error = path + " exists; --force replaces it";
        return Opened::kNeedsForce;
    } else {
        held->kind = Kind::kRegular;
        held->fd = openLocked(held->place, force, &held->file.info, &why);
        // A plain copy of the number for replaceFile; held->fd stays the owner and must outlive
        // its use.
        held->file.fd = held->fd.get();
        if (!held->fd.valid()) {
            *error = "cannot write '" + path + "': " + why;
            return Opened::kFailed;
        }
    }
    // Stored last, so an open that failed or needs force leaves held_ empty and a following write
    // is refused.
    held_ = std::move(held);
    return Opened::kReady;
}

bool ResultFile::write(ByteView bytes, WriteWarnings* warnings, std::string* error,
                       const SourceCheck& source) {
    neededForce_ = false;
    if (!held_) {
        *error = "cannot write a result whose target was not looked at";
        return false;
    }
    Held& held = *held_;
    if (held.kind == Kind::kDevice) {
        const bool written = writeInto(held.path, held.place, bytes, error);
        // A write that failed on a map cut short (EFAULT) is named by its cause.
        const std::string why = source ? source() : "";
        if (!written && why.empty()) return false;
        if (!why.empty()) *error = "cannot write '" + held.path + "': " + why + unsoundBytes();
        return why.empty();
    }
    if (held.kind == Kind::kNew) {
        bool appeared = false;
        if (createFile(held.path, held.place, bytes, &appeared, error, source)) return true;
        if (!appeared) return false;
        if (!held.force) {
            *error += " (--force replaces it)";
            neededForce_ = true;
            return false;
        }
        // The user allowed replacing: the newcomer is locked like any existing file, so that the
        // write that made it comes first.
        std::string why;
        held.fd = openLocked(held.place, true, &held.file.info, &why);
        held.file.fd = held.fd.get();
        if (!held.fd.valid()) {
            *error = "cannot write '" + held.path + "': " + why;
            return false;
        }
    }
    const bool ok = replaceFile(held.path, held.place, held.file, bytes, warnings, error, source);
    held_.reset();
    return ok;
}

bool writeImage(const std::string& path, ByteView bytes, bool force, WriteWarnings* warnings,
                std::string* error) {
    ResultFile file;
    // The && keeps write from running unless open gave kReady; kNeedsForce also ends as false,
    // with the message open wrote.
    return file.open(path, force, error) == ResultFile::Opened::kReady &&
           file.write(bytes, warnings, error);
}

}  // namespace cuxsum::files
