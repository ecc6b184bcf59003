// path_facts.cpp: file facts on Linux, from stat and the folder walk.
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "path_facts.h"
#include "posix/folder_walk.h"

namespace cuxsum::files {

// Answers questions about paths, keeping no state between calls. Files are told apart by device
// and inode, so two names or links for one file match, and a failed lookup gives false.
bool isExistingRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Sorting puts equal device and inode pairs side by side. Paths that stat fails on are skipped, so
// two missing names do not match.
bool anyTwoAreOneFile(const char* const* paths, size_t count) {
    std::vector<std::pair<dev_t, ino_t>> files;
    files.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        struct stat info {};
        if (::stat(paths[i], &info) == 0) files.emplace_back(info.st_dev, info.st_ino);
    }
    std::sort(files.begin(), files.end());
    return std::adjacent_find(files.begin(), files.end()) != files.end();
}

// Compares places, not inodes, so it can also match names where no file exists yet.
bool isSamePlace(const std::string& a, const std::string& b) {
    Place first, second;
    std::string why;
    return findPlace(a, &first, &why) && findPlace(b, &second, &why) && samePlace(first, second);
}

// With output redirected to a file, that file's own path matches too.
bool isStandardOutput(const std::string& path) {
    if (path == "-") return true;
    if (path.empty()) return false;  // no name names a file
    struct stat target {
    }, out{};
    if (::stat(path.c_str(), &target) != 0 || ::fstat(1, &out) != 0) return false;
    return target.st_dev == out.st_dev && target.st_ino == out.st_ino;
}

std::string nameWritten(const std::string& path) {
    return path;
}

}  // namespace cuxsum::files
