// file_replace.h: new content put in place of a file, or as a new one, by one rename.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image_file.h"

namespace cuxsum::files {

// The regular file being replaced: open, and as it was when its content was taken.
struct ReplacedFile {
    int fd = -1;
    struct stat info {};
};

// Puts `bytes` at `place`, whose last part is no symbolic link: in place of `replaced`, with its
// owner, permissions and extended attributes (refused before a byte is written when the owner
// cannot be kept), or with `replaced` null as a new file with the permissions a new file gets.
// Just before the rename, `lastCheck` gives "" or why the file may no longer be replaced.
// `shown` names the file in messages.
bool replaceFile(const std::string& shown, const std::string& place, const ReplacedFile* replaced,
                 const std::vector<uint8_t>& bytes, const std::function<std::string()>& lastCheck,
                 WriteWarnings* warnings, std::string* error);

// Writes all of `bytes` at the file's position; false with errno set on failure.
bool writeAll(int fd, const std::vector<uint8_t>& bytes);

}  // namespace cuxsum::files
