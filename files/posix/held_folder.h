// held_folder.h: the folder of the last file read for looking at, held for the next name in it,
// so that a batch of names in one folder walks their path once rather than once a name.
#pragma once

#include <string>

#include "posix/folder_walk.h"

namespace cuxsum::files {

// Where `path` leads, as findPlace finds it. When the last path this thread found here had the
// same text before its last name, reached no symbolic link on the way and named a file (not a
// link) in it, the name is looked up in that folder, held since, and the walk is not made again:
// a run of names in one folder is read from that folder as it was found for the first of them.
// Anything else (a link at the name, a name that is not there, "." or "..") is walked by
// findPlace, as without the held folder. For reads that change nothing.
struct PlaceToRead {
    Place place;  // its folder may be the held one, lent: given back when this goes
    PlaceToRead() = default;
    PlaceToRead(const PlaceToRead&) = delete;
    PlaceToRead& operator=(const PlaceToRead&) = delete;
    ~PlaceToRead();
};
bool findPlaceToRead(const std::string& path, PlaceToRead* found, std::string* why);

}  // namespace cuxsum::files
