// windows_path.h: paths between the tool's UTF-8 and the wide Windows API.
#pragma once

#include <string>

namespace cuxsum::files {

// The tool holds every path as UTF-8, as its command line was read from the wide one.
std::wstring widePath(const std::string& path);
std::string narrowPath(const std::wstring& path);

}  // namespace cuxsum::files
