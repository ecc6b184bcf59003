// file_facts_posix.cpp: file facts on Linux, from stat.
#include <sys/stat.h>

#include "file_facts.h"

namespace cuxsum::cli {

// Both answers come from stat, which follows links, and a path that stat cannot examine counts as
// a no.
bool isExistingRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace cuxsum::cli
