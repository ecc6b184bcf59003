// standard_input.h: an image given as "-", read from standard input, beside the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_file.h"

namespace cuxsum::cli {

// Reads standard input whole when `path` is "-", else the file through `file` for `use`. The
// same limits hold for both (empty, 4 GiB, memory). On failure returns false with `error`.
bool readInput(const std::string& path, ImageFile* file, ImageFile::Use use,
               std::vector<uint8_t>* bytes, std::string* error);

}  // namespace cuxsum::cli
