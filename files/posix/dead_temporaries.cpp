// dead_temporaries.cpp: leftovers of killed runs, proven dead before they are removed.
#include "posix/dead_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "posix/descriptor.h"

namespace cuxsum::files {
namespace {

// Accepts the prefix followed by exactly 12 digits or letters a to f: for "a.img",
// ".a.img.cuxsum-0123456789ab" matches, but one digit fewer or a capital does not. The length test
// comes first, so the later offsets stay inside the entry.
bool isTemporaryOf(const std::string& entry, const std::string& prefix) {
    if (entry.size() != prefix.size() + kTemporarySuffixLength) return false;
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The names in the folder that look like temporaries of the file; read before any is removed.
std::vector<std::string> candidates(int folder, const std::string& prefix) {
    std::vector<std::string> names;
    // Opened anew because closedir closes the descriptor it was given, and the place's own must
    // stay open.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (isTemporaryOf(entry->d_name, prefix)) names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    return names;
}

}  // namespace

std::string temporaryPrefix(const std::string& name) {
    // At most 1 + 200 + 8 bytes, so 221 with the suffix.
    return "." + name.substr(0, 200) + ".cuxsum-";
}

// Every failure just skips that candidate, so a leftover that cannot be removed never stops the
// replacement.
void removeDeadTemporaries(const std::string& shown, const Place& place, uid_t owner,
                           WriteWarnings* notes) {
    const int folder = place.folder.get();
    for (const std::string& name : candidates(folder, temporaryPrefix(place.name))) {
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a pipe of that name from
        // stalling the open.
        const Descriptor fd(::openat(folder, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != owner || info.st_nlink != 1) {
            continue;
        }
        // A run that is still writing it holds its lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat named {};
        // unlinkat goes by name, so the name must still lead to the file locked here, not to one
        // put there since the open.
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
            continue;
        }
        if (::unlinkat(folder, name.c_str(), 0) == 0) {
            notes->push_back("removed '" + name + "', a finished copy that an earlier run on '" +
                             shown + "' left when it was killed before its rename");
        }
    }
}

}  // namespace cuxsum::files
