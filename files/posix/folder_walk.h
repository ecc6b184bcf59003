// folder_walk.h: a path followed one name at a time from folder handles, to the folder that holds
// its file and the file's name there.
#pragma once

#include <sys/stat.h>

#include <string>

#include "posix/descriptor.h"

namespace cuxsum::files {

// Where a path leads: a handle on the folder that holds the file (or would hold it) and the
// file's name in it, which is no symbolic link. Every later step (the open, the temporary, the
// checks, the rename) is made relative to the handle, so that a folder renamed on the path
// meanwhile cannot send any of them elsewhere, and no path grows longer than one name.
struct Place {
    Descriptor folder;  // opened with O_PATH: it reads nothing and needs no read permission
    std::string name;   // one name; "." or ".." when the path names a folder
    // What the walk found at the name (never a link), when it looked there: the file's kind,
    // known before anything opens it.
    struct stat seen {};
    bool seenKnown = false;
    // Whether the walk followed a symbolic link on the way, so that the folder may be elsewhere
    // than the path's text before its last name says.
    bool throughLink = false;
};

// Follows `path` one name at a time, through symbolic links as the kernel does (a dangling one
// leads to the name it points at), but never through a link that another user made in a sticky
// folder that everyone may write, unless the folder is that user's too: the kernel's
// protected-symlinks rule, kept whatever the system's setting. Returns false with `why` for such
// a link, a loop of links, a missing folder or a path that cannot be looked at.
bool findPlace(const std::string& path, Place* place, std::string* why);

// Whether two places are the same name in the same folder.
bool samePlace(const Place& a, const Place& b);

}  // namespace cuxsum::files
