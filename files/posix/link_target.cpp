// link_target.cpp: following symbolic links by hand, so that a dangling one is written
// through.
#include "posix/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cuxsum::files {
namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMostLinks = 40;

}  // namespace

std::string folderOf(const std::string& place) {
    const size_t slash = place.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : place.substr(0, slash);
}

std::string baseNameOf(const std::string& place) {
    const size_t slash = place.rfind('/');
    return slash == std::string::npos ? place : place.substr(slash + 1);
}

bool linkTarget(const std::string& path, std::string* place, std::string* why) {
    std::string current = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // Nothing there yet: this is the name to create. A missing folder shows later,
            // when the temporary file cannot be made in it.
            if (errno == ENOENT) {
                *place = current;
                return true;
            }
            *why = errno == ELOOP ? "its path is a loop of symbolic links" : std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            *place = current;
            return true;
        }
        std::vector<char> target(4096);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) == target.size()) {
            *why = length < 0 ? std::strerror(errno) : "its symbolic link is too long";
            return false;
        }
        const std::string next(target.data(), static_cast<size_t>(length));
        current = next.empty() || next[0] == '/' || current.find('/') == std::string::npos
                      ? next
                      : folderOf(current) + "/" + next;
    }
    *why = "it is a loop of symbolic links";
    return false;
}

}  // namespace cuxsum::files
