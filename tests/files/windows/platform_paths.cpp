// platform_paths.cpp: NUL, and standard streams moved with _dup2.
#include "platform_paths.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace cuxsum::files::test {

// Names the null device and, for one scope, ties a standard stream to a file, keeping the old
// descriptor in saved_ until the destructor puts it back.
std::string nullDevice() {
    return "NUL";
}

StandardStreamFromFile::StandardStreamFromFile(Stream stream, const std::string& path)
    : descriptor_(stream == Stream::kInput ? 0 : 1), saved_(_dup(descriptor_)) {
    // Buffered output has to leave before descriptor 1 moves, or it would land in the file.
    std::fflush(stdout);
    const int file = _open(path.c_str(),
                           stream == Stream::kInput ? _O_RDONLY | _O_BINARY
                                                    : _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                           0644);
    _dup2(file, descriptor_);
    _close(file);
    if (stream == Stream::kInput) std::clearerr(stdin);
}

StandardStreamFromFile::~StandardStreamFromFile() {
    // Output still buffered belongs to the redirected target, so it goes out before the old one
    // returns.
    std::fflush(stdout);
    _dup2(saved_, descriptor_);
    _close(saved_);
    std::clearerr(stdin);
}

}  // namespace cuxsum::files::test
