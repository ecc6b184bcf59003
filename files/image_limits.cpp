// image_limits.cpp: the limits an image file must keep, and the texts every platform gives alike.
#include "image_file.h"

namespace cuxsum::files {

std::string imageSizeProblem(uint64_t size) {
    if (size == 0) return "the file is empty";
    // The record's image length is 32 bits wide.
    if (size > 0xFFFFFFFFu) return "the file is 4 GiB or larger; an image must be smaller";
    return "";
}

std::string notEnoughMemoryToRead(const std::string& path) {
    return "not enough memory to read '" + path + "' (it is held twice in memory)";
}

const char* unsoundBytes() {
    return "; what was written there is not the result";
}

}  // namespace cuxsum::files
