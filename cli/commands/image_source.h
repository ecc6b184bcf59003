// image_source.h: the image a command was given: a file, or standard input as "-".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_file.h"

namespace cuxsum::cli {

// Reads standard input whole when `path` is "-", else the file through `file` for `use`. The
// same limits hold for both (empty, 4 GiB, memory). On failure returns false with `error`.
bool readImageSource(const std::string& path, files::ImageFile* file, files::ImageFile::Use use,
                     std::vector<uint8_t>* bytes, std::string* error);

}  // namespace cuxsum::cli
