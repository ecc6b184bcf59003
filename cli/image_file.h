// image_file.h: reading an image file whole, and writing one back without ever losing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cuxsum::cli {

// Reads the regular file at `path`. Refuses directories, other non-regular files, empty files
// and files of 4 GiB or more, whose length no image record can hold. On failure returns false
// with `error` naming the file and the reason.
bool readImage(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes `bytes` to `path`. A regular file, or a new one, is replaced atomically: the bytes go
// to a temporary file in the same folder, are flushed to disk and renamed over it, with its
// permissions kept; a failure leaves the old file as it was. Anything else that exists there
// (a device, a pipe) is written into directly and never replaced or removed.
bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The checks every image passes once its kind and size are known: "" or the reason.
std::string imageSizeProblem(uint64_t size);

}  // namespace cuxsum::cli
