// binary_streams.cpp: on Linux every stream carries bytes as they are; a file-size limit is an
// error of the write.
#include "binary_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cuxsum::files {

void useBinaryMode(std::FILE*) {}

void failWritesPastSizeLimit() {
    // The tool writes no file that may be cut short, so the signal's default (ending the process
    // without a word, a named temporary left behind) is never wanted.
    static const bool ignored = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)ignored;
}

namespace {

// The descriptor a path names by its number, or -1 when it names none that way.
int descriptorNamed(const std::string& path) {
    if (path == "/dev/stdin") return STDIN_FILENO;
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.rfind(prefix, 0) != 0) continue;
        const std::string digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9) return -1;
        int number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return -1;
            number = number * 10 + (c - '0');
        }
        return number;
    }
    return -1;
}

}  // namespace

bool namesDescriptor(const std::string& path) {
    return descriptorNamed(path) >= 0;
}

bool isNamedStream(const std::string& path) {
    const int descriptor = descriptorNamed(path);
    struct stat info {};
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 &&
           (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

std::FILE* openNamedStream(const std::string& path, const char* mode) {
    if (!isNamedStream(path)) {
        errno = ENOENT;
        return nullptr;
    }
    // A pipe's end is open one way: the other is refused as a descriptor that is not open so.
    const int access = ::fcntl(descriptorNamed(path), F_GETFL) & O_ACCMODE;
    if (access != O_RDWR && (access == O_RDONLY) != (mode[0] == 'r')) {
        errno = EBADF;
        return nullptr;
    }
    const int copy = ::fcntl(descriptorNamed(path), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    std::FILE* stream = ::fdopen(copy, mode);
    if (stream == nullptr) ::close(copy);
    return stream;
}

}  // namespace cuxsum::files
