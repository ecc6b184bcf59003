// file_lock.h: the advisory lock that every write of the tool takes on the file it replaces.
#pragma once

#include <sys/stat.h>

#include <string>

#include "posix/descriptor.h"
#include "posix/folder_walk.h"

namespace cuxsum::files {

// Takes the exclusive flock on the file open at `fd` (which `info` describes), waiting while
// another program holds it: up to 30 s for a program of this user, which is most likely another
// run of the tool, and 2 s for one of another user, who need only be able to read the file to
// take a lock and who is named in the refusal. Returns "" once held, or where the filesystem
// keeps no locks; else why not.
std::string lockForUpdate(int fd, const struct stat& info);

// Opens the regular file at `place` for replacing it: checked for write protection (`force` lets
// a file without write permission through) and locked. A file that another program put in its
// place during the wait is opened anew, so that the lock is on the file the name leads to.
// Returns an invalid descriptor with `problem` on failure; `info` is the locked file's.
Descriptor openLocked(const Place& place, bool force, struct stat* info, std::string* problem);

}  // namespace cuxsum::files
