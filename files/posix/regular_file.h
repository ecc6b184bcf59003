// regular_file.h: opening, reading and judging the regular file at a place, the steps an update
// and a replaced --output share.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

#include "posix/descriptor.h"
#include "posix/folder_walk.h"

namespace cuxsum::files {

// Why a file of this kind is no image, nor a plug-in to load; "" for a regular file. A pipe
// would make a reader wait for a writer, and a device would be read without end.
std::string kindProblem(mode_t mode);

// Opens the regular file at `place` for reading. Anything else is refused from its entry alone,
// before it is opened: opening a device has effects of its own, and a pipe would wait for a
// writer. The entry is the walk's look at it where the walk looked, unless `lookAgain`. Returns
// an invalid descriptor with `problem` on failure; `info` is the open file's.
Descriptor openRegular(const Place& place, struct stat* info, std::string* problem,
                       bool lookAgain = false);

// Whether the name at `place` still leads to the file that `info` describes.
bool placeStillNames(const Place& place, const struct stat& info);

// Whether the file is still what `before` saw: the same one, with the same length and times.
bool unchangedSince(const struct stat& before, const struct stat& now);

// Why the user may not replace the file that `info` describes at `place`; "" when they may. A
// file without any write permission is refused even to root, as rm asks before removing one,
// unless `force`.
std::string writeProtection(const Place& place, const struct stat& info, bool force);
// The refusal of a file without any write permission, the one that force lets through.
std::string writeProtectedReason();

// Reads `size` bytes from the start of the file: "" or why not.
std::string readWhole(int fd, size_t size, std::vector<uint8_t>* bytes);
std::string readWhole(int fd, size_t size, uint8_t* bytes);

// Reads the file again and compares it with `expected`: "" when it holds exactly those bytes.
// Needed on filesystems whose times are too coarse to show a change of the same size.
std::string contentChange(int fd, ByteView expected);

// Writes all of `bytes` at the file's position; false with errno set on failure.
bool writeAll(int fd, ByteView bytes);

}  // namespace cuxsum::files
