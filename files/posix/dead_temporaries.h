// dead_temporaries.h: the finished copies that runs killed between naming their temporary and
// the rename left beside a file, known by their name and removed by the next run on that file.
#pragma once

#include <sys/types.h>

#include <string>

#include "image_file.h"
#include "posix/folder_walk.h"

namespace cuxsum::files {

// The start of a temporary's name beside the file `name`: ".NAME.cuxsum-", which 12 lowercase
// hex digits end; the name kept short enough for the 255-byte limit.
std::string temporaryPrefix(const std::string& name);
inline constexpr size_t kTemporarySuffixLength = 12;

// While the caller holds the lock on the file at `place` (so that no run of the tool is between
// naming a temporary of it and the rename): removes each regular file in its folder with a
// temporary's name of it, one link, the owner `owner` and no lock on it (a run locks its
// temporary while it writes it), and adds a note of each to `notes`.
void removeDeadTemporaries(const std::string& shown, const Place& place, uid_t owner,
                           WriteWarnings* notes);

}  // namespace cuxsum::files
