// platform_paths.cpp: /dev/null, and standard streams moved with dup2.
#include "platform_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace cuxsum::files::test {

std::string nullDevice() {
    return "/dev/null";
}

// Initializing saved_ reads descriptor_, so the class must keep declaring descriptor_ first.
StandardStreamFromFile::StandardStreamFromFile(Stream stream, const std::string& path)
    : descriptor_(stream == Stream::kInput ? 0 : 1), saved_(::dup(descriptor_)) {
    // Text still buffered belongs to the old target, so it leaves before the descriptor moves.
    std::fflush(stdout);
    const int file = ::open(
        path.c_str(), stream == Stream::kInput ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, descriptor_);
    ::close(file);
    if (stream == Stream::kInput) std::clearerr(stdin);
}

StandardStreamFromFile::~StandardStreamFromFile() {
    // Flushed before the switch back, or buffered output would miss the file.
    std::fflush(stdout);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    std::clearerr(stdin);
}

}  // namespace cuxsum::files::test
