// image_limits.cpp: the limits an image file must keep, and the texts every platform gives alike.
#include "image_file.h"

namespace cuxsum::files {

namespace {
constexpr const char* kEmpty = "the file is empty";
}  // namespace

std::string imageSizeProblem(uint64_t size) {
    if (size == 0) return kEmpty;
    // The record's image length is 32 bits wide.
    if (size > 0xFFFFFFFFu) return "the file is 4 GiB or larger; an image must be smaller";
    return "";
}

bool isEmptyFileError(const std::string& error) {
    const std::string empty = kEmpty;
    return error.size() >= empty.size() &&
           error.compare(error.size() - empty.size(), empty.size(), empty) == 0;
}

std::string notEnoughMemoryToRead(const std::string& path) {
    return "not enough memory to read '" + path + "' (it is held twice in memory)";
}

const char* unsoundBytes() {
    return "; what was written there is not the result";
}

}  // namespace cuxsum::files
