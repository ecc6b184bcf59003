// file_replace.cpp: replacing a file through an unnamed temporary in its folder, so that
// not even a crash leaves a half-written copy behind.
#include "posix/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/file_attributes.h"
#include "posix/link_target.h"
#include "posix/temporary_cleanup.h"

namespace cuxsum::files {
namespace {

std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

std::string randomSuffix() {
    unsigned char raw[6] = {};
    if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
        // Unique enough with O_EXCL and retries: the name only has to be unlikely to be taken.
        static unsigned counter = 0;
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
std::string temporaryName(const std::string& place) {
    // Short enough for the 255-byte limit on a name.
    const std::string name = baseNameOf(place).substr(0, 200);
    return folderOf(place) + "/." + name + ".cuxsum-" + randomSuffix();
}

// Set by the user where the unnamed temporary misbehaves (and by the tests, to reach the
// named one's clean-up).
bool namedTemporaryWanted() {
    const char* value = std::getenv("CUXSUM_NAMED_TEMPORARY");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Creates a named temporary beside `place`, armed for removal by an interruption.
int createNamed(const std::string& place, mode_t mode, std::string* named) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(place);
        const InterruptionsHeld held;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            armTemporaryCleanup(name);
            *named = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the unnamed temporary open at fd a name beside `place`.
bool nameUnnamed(int fd, const std::string& place, std::string* named) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(place);
        // Through /proc no privilege is needed; AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
            *named = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The new content with the replaced file's owner, attributes and permissions, flushed to disk.
bool fill(int fd, const std::string& shown, const ReplacedFile* replaced,
          const std::vector<uint8_t>& bytes, std::string* error) {
    if (replaced) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            *error = failure("cannot write", shown);
            return false;
        }
        const uid_t uid = replaced->info.st_uid;
        const gid_t gid = replaced->info.st_gid;
        if ((made.st_uid != uid || made.st_gid != gid) && ::fchown(fd, uid, gid) != 0) {
            *error = "cannot replace '" + shown +
                     "': its replacement could not keep its owner (user " + std::to_string(uid) +
                     ", group " + std::to_string(gid) + "): " + std::strerror(errno) +
                     "; it was left as it was";
            return false;
        }
    }
    if (!writeAll(fd, bytes)) {
        *error = failure("cannot write", shown);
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
            *error = failure("cannot keep the permissions of", shown);
            return false;
        }
    }
    if (::fsync(fd) != 0) {
        *error = failure("cannot write", shown);
        return false;
    }
    return true;
}

enum class Outcome { kDone, kFailed, kUnnamedRefused };

Outcome replaceThrough(bool unnamed, const std::string& shown, const std::string& place,
                       const ReplacedFile* replaced, const std::vector<uint8_t>& bytes,
                       const std::function<std::string()>& lastCheck, std::string* error) {
    // A replacement starts private and takes the old file's permissions at the end; a new file
    // is made with the permissions that the umask or the folder's default ACL give.
    const mode_t mode = replaced ? 0600 : 0666;
    std::string named;
    int fd = -1;
    if (unnamed) {
        fd = ::open(folderOf(place).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0) return Outcome::kUnnamedRefused;
    } else {
        fd = createNamed(place, mode, &named);
        if (fd < 0) {
            *error = failure("cannot create a temporary file beside", shown);
            return Outcome::kFailed;
        }
    }
    bool ok = fill(fd, shown, replaced, bytes, error);
    Outcome outcome = ok ? Outcome::kDone : Outcome::kFailed;
    {
        // From here to the rename an interruption waits, so that it finds either no name or
        // the new file in place.
        const InterruptionsHeld held;
        if (ok && unnamed && !nameUnnamed(fd, place, &named)) {
            ok = false;
            outcome = Outcome::kUnnamedRefused;
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            outcome = Outcome::kFailed;
            *error = failure("cannot write", shown);
        }
        if (ok) {
            const std::string why = lastCheck ? lastCheck() : "";
            if (!why.empty()) {
                ok = false;
                outcome = Outcome::kFailed;
                *error = "cannot replace '" + shown + "': " + why + "; it was left as it was";
            }
        }
        if (ok && ::rename(named.c_str(), place.c_str()) != 0) {
            ok = false;
            outcome = Outcome::kFailed;
            *error = failure("cannot replace", shown);
        }
        if (!ok && !named.empty()) ::unlink(named.c_str());
        disarmTemporaryCleanup();
    }
    if (!ok) return outcome;
    // The rename itself reaches the disk only with its folder.
    const int folderFd = ::open(folderOf(place).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return Outcome::kDone;
}

}  // namespace

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool replaceFile(const std::string& shown, const std::string& place, const ReplacedFile* replaced,
                 const std::vector<uint8_t>& bytes, const std::function<std::string()>& lastCheck,
                 WriteWarnings* warnings, std::string* error) {
    Outcome outcome = Outcome::kUnnamedRefused;
    if (!namedTemporaryWanted()) {
        outcome = replaceThrough(true, shown, place, replaced, bytes, lastCheck, error);
    }
    // Filesystems without O_TMPFILE, or without /proc to name it through.
    if (outcome == Outcome::kUnnamedRefused) {
        outcome = replaceThrough(false, shown, place, replaced, bytes, lastCheck, error);
    }
    if (outcome != Outcome::kDone) return false;
    if (replaced && replaced->info.st_nlink > 1) {
        warnings->push_back("'" + shown + "' had " + std::to_string(replaced->info.st_nlink) +
                            " hard links; the others keep the old content");
    }
    return true;
}

}  // namespace cuxsum::files
