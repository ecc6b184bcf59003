// link_target.h: where a write through symbolic links lands, even where nothing is yet.
#pragma once

#include <string>

namespace cuxsum::files {

// Follows `path` through symbolic links to the place a write replaces or creates: an existing
// file that is not a link, or the name a dangling link points at. Returns false with `why` for a
// loop of links or a path that cannot be looked at.
bool linkTarget(const std::string& path, std::string* place, std::string* why);

// The folder holding `place` ("." for a bare name) and its last part.
std::string folderOf(const std::string& place);
std::string baseNameOf(const std::string& place);

}  // namespace cuxsum::files
