// path_facts.h: what the commands ask of a path before they decide to write there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cuxsum::files {

// Whether a regular file (not a device, pipe or folder) stands at `path`, through links.
bool isExistingRegularFile(const std::string& path);

// Whether the two paths name the same file, through links; false when either does not exist.
// Two hard links of one file are the same file.
bool isSameFile(const std::string& a, const std::string& b);

// Whether two of `paths` name the same file, through links (two hard links of one file are the
// same file). A path that names nothing, or a file that cannot be looked at, matches no other.
bool anyTwoAreOneFile(const char* const* paths, size_t count);

// Whether the two paths lead, through symbolic links, to the same name in the same folder, so
// that writing to one is writing to the other. Another hard link of a file is another name.
bool isSamePlace(const std::string& a, const std::string& b);

// Whether writing to `path` writes to this process's standard output: "-", or a path to the
// file, pipe or device that standard output is. Such a path is written through descriptor 1,
// never replaced, so that whatever the shell opened gets the bytes.
bool isStandardOutput(const std::string& path);

// The name a file written at `path` gets: on Windows without the dots and spaces that end its
// last name, which Windows drops (unless the path starts with \\?\); elsewhere `path` itself.
std::string nameWritten(const std::string& path);

}  // namespace cuxsum::files
