// file_replace.cpp: files replaced and created through a temporary in their folder, unnamed
// where the filesystem allows, so that not even a crash leaves a half-written copy behind.
#include "posix/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/dead_temporaries.h"
#include "posix/file_attributes.h"
#include "posix/regular_file.h"
#include "posix/temporary_cleanup.h"

namespace cuxsum::files {
namespace {

std::string failure(const std::string& what, const std::string& shown) {
    return what + " '" + shown + "': " + std::strerror(errno);
}

std::string randomSuffix() {
    unsigned char raw[6] = {};
    if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
        // Unique enough with O_EXCL and retries: the name only has to be unlikely to be taken.
        static std::atomic<unsigned> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^
                                    (static_cast<unsigned long>(::getpid()) << 20) ^ ++counter;
        for (size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<unsigned char>(mixed >> i * 5);
    }
    char text[2 * sizeof raw + 1] = {};
    for (size_t i = 0; i < sizeof raw; ++i) std::snprintf(text + 2 * i, 3, "%02x", raw[i]);
    return text;
}

// The leftover's pattern that the README names: .NAME.cuxsum-XXXXXXXXXXXX beside the file.
std::string temporaryName(const std::string& name) {
    return temporaryPrefix(name) + randomSuffix();
}

// Set by the user where the unnamed temporary misbehaves (and by the tests, to reach the
// named one's paths).
bool namedTemporaryWanted() {
    const char* value = std::getenv("CUXSUM_NAMED_TEMPORARY");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// A rename or link reaches the disk only with its folder: "" once it has, else why not.
std::string syncFolder(const Place& place, const std::string& shown) {
    const Descriptor folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for reading is one the system keeps no sync for us to ask.
    if (!folder.valid() || ::fsync(folder.get()) == 0) return "";
    // Filesystems that sync no folders say so with EINVAL; nothing was lost there.
    if (errno == EINVAL) return "";
    return "cannot write '" + shown + "': its folder could not be flushed to disk (" +
           std::strerror(errno) + "), so the new name may not survive a crash";
}

// Where the filesystem keeps no permissions or owners at all (FAT, some FUSE filesystems).
bool keepsNoAttributes(int error) {
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The temporary file in the place's folder, and its name once it has one.
struct Temporary {
    Descriptor fd;
    std::string name;
};

// Gives the unnamed temporary open at fd the name `name` in `folder`; false with errno set
// (EEXIST when the name is taken).
bool linkUnnamed(int fd, int folder, const std::string& name) {
    // Through /proc no privilege is needed; AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The new content with the replaced file's owner, attributes and permissions, flushed to disk.
bool fill(int fd, const std::string& shown, const ReplacedFile* replaced, ByteView bytes,
          const SourceCheck& source, WriteWarnings* warnings, std::string* error) {
    if (replaced) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            *error = failure("cannot write", shown);
            return false;
        }
        const uid_t uid = replaced->info.st_uid;
        const gid_t gid = replaced->info.st_gid;
        if ((made.st_uid != uid || made.st_gid != gid) && ::fchown(fd, uid, gid) != 0) {
            if (keepsNoAttributes(errno)) {
                warnings->push_back("the filesystem of '" + shown + "' keeps no owners (" +
                                    std::strerror(errno) +
                                    "); its replacement has the one it gives");
            } else {
                *error = "cannot replace '" + shown +
                         "': its replacement could not keep its owner (user " +
                         std::to_string(uid) + ", group " + std::to_string(gid) +
                         "): " + std::strerror(errno) + "; it was left as it was";
                return false;
            }
        }
    }
    if (!writeAll(fd, bytes)) {
        // A map of a file cut short meanwhile fails the write (EFAULT) before it is read as
        // zeros: the change is the reason, whichever call met it first.
        const int failed = errno;
        const std::string why = source ? source() : "";
        errno = failed;
        *error = why.empty() ? failure("cannot write", shown)
                             : "cannot write '" + shown + "': " + why + "; nothing was written";
        return false;
    }
    if (replaced) {
        std::string why;
        if (!copyExtendedAttributes(replaced->fd, fd, &why)) {
            *error = "cannot replace '" + shown + "': " + why + "; it was left as it was";
            return false;
        }
        // Last, since writing clears set-user-ID bits and an ACL sets the group bits.
        if (::fchmod(fd, replaced->info.st_mode & 07777) != 0) {
            if (!keepsNoAttributes(errno) && errno != EPERM) {
                *error = failure("cannot keep the permissions of", shown);
                return false;
            }
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o",
                          static_cast<unsigned>(replaced->info.st_mode & 07777));
            warnings->push_back(
                "the filesystem of '" + shown + "' could not keep its permissions (" + mode + ": " +
                std::strerror(errno) + "); the replacement has those the filesystem gives");
        }
    }
    if (::fsync(fd) != 0) {
        *error = failure("cannot write", shown);
        return false;
    }
    const std::string why = source ? source() : "";
    if (!why.empty()) {
        *error = (replaced ? "cannot replace '" : "cannot write '") + shown + "': " + why +
                 (replaced ? "; it was left as it was" : "; nothing was written");
        return false;
    }
    return true;
}

enum class Outcome { kDone, kFailed, kUnnamedRefused, kAppeared };

// Makes the temporary, unnamed or named (and then armed for removal by an interruption), and
// fills it. On failure nothing of it is left.
Outcome makeFilled(bool unnamed, const std::string& shown, const Place& place,
                   const ReplacedFile* replaced, ByteView bytes, const SourceCheck& source,
                   Temporary* temporary, WriteWarnings* warnings, std::string* error) {
    // A replacement starts private and takes the old file's permissions at the end; a new file
    // is made with the permissions that the umask or the folder's default ACL give.
    const mode_t mode = replaced ? 0600 : 0666;
    const int folder = place.folder.get();
    if (unnamed) {
        temporary->fd.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!temporary->fd.valid()) return Outcome::kUnnamedRefused;
    } else {
        for (int attempt = 0; attempt < 100 && !temporary->fd.valid(); ++attempt) {
            const std::string name = temporaryName(place.name);
            const InterruptionsHeld held;
            temporary->fd.reset(::openat(
                folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (temporary->fd.valid()) {
                armTemporaryCleanup(folder, name);
                temporary->name = name;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (!temporary->fd.valid()) {
            *error = failure("cannot create a temporary file beside", shown);
            return Outcome::kFailed;
        }
    }
    // Locked while it is written, so that a later run can tell a leftover from a live one.
    ::flock(temporary->fd.get(), LOCK_EX | LOCK_NB);
    if (fill(temporary->fd.get(), shown, replaced, bytes, source, warnings, error)) {
        return Outcome::kDone;
    }
    temporary->fd.reset();
    if (!temporary->name.empty()) {
        const InterruptionsHeld held;
        ::unlinkat(folder, temporary->name.c_str(), 0);
        disarmTemporaryCleanup();
    }
    return Outcome::kFailed;
}

// Why the replaced file may no longer be replaced; "" when it may. The name is asked first: a
// file renamed over it also changes the old file's times, as its last link goes.
std::string placeChange(const Place& place, const ReplacedFile& replaced) {
    struct stat now {};
    if (::fstat(replaced.fd, &now) == 0 && !placeStillNames(place, now)) {
        return replaced.asRead ? "another file took its place since it was read"
                               : "another file took its place while the result was made";
    }
    if (::fstat(replaced.fd, &now) != 0 || !unchangedSince(replaced.info, now)) {
        return replaced.asRead ? "it changed since it was read"
                               : "it changed while the result was made";
    }
    return "";
}

Outcome replaceThrough(bool unnamed, const std::string& shown, const Place& place,
                       const ReplacedFile& replaced, ByteView bytes, const SourceCheck& source,
                       WriteWarnings* warnings, std::string* error) {
    Temporary temporary;
    const Outcome made =
        makeFilled(unnamed, shown, place, &replaced, bytes, source, &temporary, warnings, error);
    if (made != Outcome::kDone) return made;
    // The long check comes while the temporary is still unnamed, so that a kill meanwhile
    // leaves nothing; the quick one right before the rename.
    std::string why = replaced.asRead ? contentChange(replaced.fd, *replaced.asRead) : "";
    Outcome outcome = why.empty() ? Outcome::kDone : Outcome::kFailed;
    const int folder = place.folder.get();
    {
        // From the naming to the rename an interruption waits, so that it finds either no name
        // or the new file in place.
        const InterruptionsHeld held;
        if (outcome == Outcome::kDone && unnamed) {
            for (int attempt = 0; attempt < 100 && temporary.name.empty(); ++attempt) {
                const std::string name = temporaryName(place.name);
                if (linkUnnamed(temporary.fd.get(), folder, name)) {
                    temporary.name = name;
                } else if (errno != EEXIST) {
                    break;
                }
            }
            if (temporary.name.empty()) outcome = Outcome::kUnnamedRefused;
        }
        if (outcome == Outcome::kDone && ::close(temporary.fd.release()) != 0) {
            outcome = Outcome::kFailed;
            *error = failure("cannot write", shown);
        }
        if (outcome == Outcome::kDone) why = placeChange(place, replaced);
        if (!why.empty()) {
            outcome = Outcome::kFailed;
            *error = "cannot replace '" + shown + "': " + why + "; it was left as it was";
        }
        if (outcome == Outcome::kDone &&
            ::renameat(folder, temporary.name.c_str(), folder, place.name.c_str()) != 0) {
            outcome = Outcome::kFailed;
            *error = failure("cannot replace", shown);
        }
        if (outcome != Outcome::kDone && !temporary.name.empty()) {
            ::unlinkat(folder, temporary.name.c_str(), 0);
        }
        disarmTemporaryCleanup();
    }
    if (outcome == Outcome::kDone) *error = syncFolder(place, shown);
    return error->empty() ? outcome : Outcome::kFailed;
}

// Puts the named temporary at the place's name unless a file took it. Where the filesystem has
// no RENAME_NOREPLACE, a hard link does the same; where it has neither (FAT through old kernels,
// some network filesystems), the name is looked at just before a plain rename.
bool renameWithoutReplacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    struct stat existing {};
    if (::fstatat(folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

Outcome createThrough(bool unnamed, const std::string& shown, const Place& place, ByteView bytes,
                      const SourceCheck& source, std::string* error) {
    Temporary temporary;
    WriteWarnings none;  // a new file has no permissions to keep
    const Outcome made =
        makeFilled(unnamed, shown, place, nullptr, bytes, source, &temporary, &none, error);
    if (made != Outcome::kDone) return made;
    const int folder = place.folder.get();
    Outcome outcome = Outcome::kDone;
    if (unnamed) {
        // Linked straight at its name, which fails if the name is taken: the file never has
        // another name, so no interruption or crash can leave one behind.
        if (!linkUnnamed(temporary.fd.get(), folder, place.name)) {
            outcome = errno == EEXIST ? Outcome::kAppeared : Outcome::kUnnamedRefused;
        }
        // Its content reached the disk with fsync; the close has nothing left to report.
        temporary.fd.reset();
    } else {
        const InterruptionsHeld held;
        if (::close(temporary.fd.release()) != 0) {
            outcome = Outcome::kFailed;
            *error = failure("cannot write", shown);
        } else if (!renameWithoutReplacing(folder, temporary.name, place.name)) {
            outcome = errno == EEXIST ? Outcome::kAppeared : Outcome::kFailed;
            if (outcome == Outcome::kFailed) *error = failure("cannot write", shown);
        } else {
            temporary.name.clear();
        }
        if (!temporary.name.empty()) ::unlinkat(folder, temporary.name.c_str(), 0);
        disarmTemporaryCleanup();
    }
    if (outcome == Outcome::kAppeared) {
        *error = "cannot write '" + shown +
                 "': a file appeared at that name while the result was made; it was left as it "
                 "was";
    }
    if (outcome == Outcome::kDone) *error = syncFolder(place, shown);
    return outcome == Outcome::kDone && !error->empty() ? Outcome::kFailed : outcome;
}

}  // namespace

bool replaceFile(const std::string& shown, const Place& place, const ReplacedFile& replaced,
                 ByteView bytes, WriteWarnings* warnings, std::string* error,
                 const SourceCheck& source) {
    // The file's lock keeps every other run of the tool out of the moment that leaves them,
    // while the lock is on the file that the name still leads to.
    struct stat held {};
    if (::fstat(replaced.fd, &held) == 0 && placeStillNames(place, held)) {
        removeDeadTemporaries(shown, place, replaced.info.st_uid, warnings);
    }
    Outcome outcome = Outcome::kUnnamedRefused;
    if (!namedTemporaryWanted()) {
        outcome = replaceThrough(true, shown, place, replaced, bytes, source, warnings, error);
    }
    // Filesystems without O_TMPFILE, or without /proc to name it through.
    if (outcome == Outcome::kUnnamedRefused) {
        outcome = replaceThrough(false, shown, place, replaced, bytes, source, warnings, error);
    }
    if (outcome != Outcome::kDone) return false;
    if (replaced.info.st_nlink > 1) {
        warnings->push_back("'" + shown + "' had " + std::to_string(replaced.info.st_nlink) +
                            " hard links; the others keep the old content");
    }
    return true;
}

bool createFile(const std::string& shown, const Place& place, ByteView bytes, bool* appeared,
                std::string* error, const SourceCheck& source) {
    Outcome outcome = Outcome::kUnnamedRefused;
    if (!namedTemporaryWanted()) outcome = createThrough(true, shown, place, bytes, source, error);
    if (outcome == Outcome::kUnnamedRefused) {
        outcome = createThrough(false, shown, place, bytes, source, error);
    }
    *appeared = outcome == Outcome::kAppeared;
    return outcome == Outcome::kDone;
}

}  // namespace cuxsum::files
