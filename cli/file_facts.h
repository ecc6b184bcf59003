// file_facts.h: what the commands ask of a path before they decide to write there.
#pragma once

#include <string>

namespace cuxsum::cli {

// Whether a regular file (not a device, pipe or folder) stands at `path`, through links.
bool isExistingRegularFile(const std::string& path);

// Whether the two paths name the same file, through links; false when either does not exist.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace cuxsum::cli
