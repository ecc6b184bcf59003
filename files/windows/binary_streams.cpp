// binary_streams.cpp: standard streams switched out of the C library's text mode.
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "binary_streams.h"

namespace cuxsum::files {

void useBinaryMode(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

// Windows has no file-size limit that signals.
void failWritesPastSizeLimit() {}

bool namesDescriptor(const std::string&) {
    return false;
}

bool isNamedStream(const std::string&) {
    return false;
}

std::FILE* openNamedStream(const std::string&, const char*) {
    errno = ENOENT;
    return nullptr;
}

}  // namespace cuxsum::files
