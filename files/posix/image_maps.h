// image_maps.h: an open regular file mapped for ImageBytes.
#pragma once

#include <sys/stat.h>

#include "image_bytes.h"

namespace cuxsum::files {

// Maps the open regular file `fd`, whose state `info` gives, into `bytes`. Returns false when the
// system makes no map of it (the caller then reads it into memory).
bool mapImage(int fd, const struct stat& info, ImageBytes* bytes);

}  // namespace cuxsum::files
