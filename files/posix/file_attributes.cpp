// file_attributes.cpp: extended attributes copied with the plain system calls.
#include "posix/file_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace cuxsum::files {
namespace {

// Makes one open file's extended attributes match another's: both name lists are read, extras are
// removed from the target, then each wanted value is copied. The helpers report failure through
// errno, which the caller turns into a message before any other call can change it.
bool unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// The names of the attributes of the file open at fd; false with errno set on failure.
bool attributeNames(int fd, std::vector<std::string>* names) {
    names->clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        // A filesystem without extended attributes counts as a file that has none.
        if (size < 0) return unsupported(errno);
        if (size == 0) return true;
        list.resize(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;  // ERANGE: an attribute came meanwhile; ask again
    }
    // Names are packed with a null after each: "user.a" and "user.b" take 14 bytes, so `at` goes
    // 0, 7, 14 and ends.
    for (size_t at = 0; at < list.size();) {
        const size_t length = strnlen(list.data() + at, list.size() - at);
        if (length > 0) names->emplace_back(list.data() + at, length);
        at += length + 1;
    }
    return true;
}

bool attributeValue(int fd, const std::string& name, std::vector<char>* value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->resize(static_cast<size_t>(size));
        // Returns here because a second call with size 0 would only ask for the length again.
        if (size == 0) return true;
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (got >= 0) {
            value->resize(static_cast<size_t>(got));
            return true;
        }
        // ERANGE means the value grew between the two calls, so it is measured again.
        if (errno != ERANGE) return false;
    }
}

}  // namespace

bool copyExtendedAttributes(int from, int to, std::string* why) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!attributeNames(from, &wanted) || !attributeNames(to, &present)) {
        *why = std::string("cannot list its extended attributes: ") + std::strerror(errno);
        return false;
    }
    // A newly created file may already carry attributes, such as an ACL inherited from its folder,
    // so copying alone would not give a match.
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
        if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) {
            *why = "cannot leave out the extended attribute " + name +
                   " that it lacks: " + std::strerror(errno);
            return false;
        }
    }
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!attributeValue(from, name, &value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            *why = "cannot read its extended attribute " + name + ": " + std::strerror(errno);
            return false;
        }
        // Flags 0 creates the attribute or replaces its value, so names present on both sides need
        // no special case.
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            *why = "cannot carry over its extended attribute " + name + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace cuxsum::files
