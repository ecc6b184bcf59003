// folder_walk.cpp: paths walked name by name with openat, links followed under the
// protected-symlinks rule.
#include "posix/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cuxsum::files {
namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMostLinks = 40;

// The names of `path` in order. "." and empty names are dropped, but a path that ends in a slash
// or "." ends in "." here, so that its last name must be a folder.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string name = path.substr(at, slash - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = slash + 1;
    }
    const bool endsInFolder = path.back() == '/' || path == "." ||
                              (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0);
    if (endsInFolder || names.empty()) names.push_back(".");
    return names;
}

Descriptor openFolder(int at, const char* name, int flags = 0) {
    return Descriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags));
}

// Why the protected-symlinks rule forbids following `link`, found as `name` in `folder`; "" when
// it may be followed: a link is followed when its owner is the follower, when its folder is not
// both sticky and writable by everyone, or when the folder's owner owns the link too.
std::string linkRefusal(const struct stat& folder, const struct stat& link,
                        const std::string& name) {
    if (link.st_uid == ::geteuid()) return "";
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return "";
    if (folder.st_uid == link.st_uid) return "";
    return "its path leads through the symbolic link '" + name + "' of another user (user " +
           std::to_string(link.st_uid) +
           ") in a shared folder (sticky and writable by everyone), which is never followed";
}

}  // namespace

bool findPlace(const std::string& path, Place* place, std::string* why) {
    if (path.empty()) {
        *why = std::strerror(ENOENT);
        return false;
    }
    // A relative path starts in the working folder, which the first folder on it is opened from
    // directly: a handle on "." is opened only where one is kept or looked at.
    Descriptor folder;
    if (path[0] == '/') folder = openFolder(AT_FDCWD, "/");
    bool inWorkingFolder = path[0] != '/';
    const auto here = [&]() {
        if (inWorkingFolder) {
            folder = openFolder(AT_FDCWD, ".");
            inWorkingFolder = false;
        }
        return folder.get();
    };
    // The names still to walk, the next one last, so that a link's names go in front of the rest.
    std::vector<std::string> pending;
    for (const std::string& name : namesOf(path)) pending.insert(pending.begin(), name);
    int links = 0;
    while ((inWorkingFolder || folder.valid()) && !pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        const bool last = pending.empty();
        if (name == "." && !last) continue;
        if (last && (name == "." || name == "..")) {
            if (here() < 0) break;
            place->folder = std::move(folder);
            place->name = name;
            return true;
        }
        if (!last) {
            Descriptor next =
                openFolder(inWorkingFolder ? AT_FDCWD : folder.get(), name.c_str(), O_NOFOLLOW);
            if (next.valid()) {
                folder = std::move(next);
                inWorkingFolder = false;
                continue;
            }
            // A link shows as one of these; anything else (ENOENT, EACCES) ends the walk.
            if (errno != ENOTDIR && errno != ELOOP) break;
        }
        // From here on the folder is kept or looked at: a handle on it, wherever the walk is.
        if (here() < 0) break;
        // Most names are no link: one look tells, and the walk ends there.
        struct stat seen {};
        if (::fstatat(folder.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISLNK(seen.st_mode)) {
            if (!last) {
                errno = ENOTDIR;
                break;
            }
            place->folder = std::move(folder);
            place->name = name;
            place->seen = seen;
            place->seenKnown = true;
            return true;
        }
        // A link, or nothing there: held by a handle, so that the link read is the one checked.
        Descriptor entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!entry.valid() || ::fstat(entry.get(), &info) != 0) {
            if (!last || errno != ENOENT) break;
            info.st_mode = 0;  // nothing there yet: this is the name a write creates
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!last) {
                errno = ENOTDIR;
                break;
            }
            place->folder = std::move(folder);
            place->name = name;
            return true;
        }
        place->throughLink = true;
        if (++links > kMostLinks) {
            *why = "its path is a loop of symbolic links";
            return false;
        }
        struct stat folderInfo {};
        if (::fstat(folder.get(), &folderInfo) != 0) break;
        const std::string refusal = linkRefusal(folderInfo, info, name);
        if (!refusal.empty()) {
            *why = refusal;
            return false;
        }
        // Read through the handle: the link read is the link whose owner was checked.
        std::vector<char> target(4097);
        const ssize_t length = ::readlinkat(entry.get(), "", target.data(), target.size());
        if (length < 0) break;
        if (length == 0 || static_cast<size_t>(length) == target.size()) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            break;
        }
        const std::string text(target.data(), static_cast<size_t>(length));
        const std::vector<std::string> names = namesOf(text);
        // A link's trailing "." matters only where the link ends the path.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (*it == "." && !last && it == names.rbegin()) continue;
            pending.push_back(*it);
        }
        if (text[0] == '/') folder = openFolder(AT_FDCWD, "/");
    }
    *why = errno == ELOOP ? "its path is a loop of symbolic links" : std::strerror(errno);
    return false;
}

bool samePlace(const Place& a, const Place& b) {
    struct stat first {
    }, second{};
    return a.name == b.name && ::fstat(a.folder.get(), &first) == 0 &&
           ::fstat(b.folder.get(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace cuxsum::files
