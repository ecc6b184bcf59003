// windows_path.h: a path as the tool holds it, in the form the wide Windows API takes.
#pragma once

#include <string>

namespace cuxsum::cli {

// Paths arrive in the process's ANSI code page, as the command line gave them.
std::wstring widePath(const std::string& path);

}  // namespace cuxsum::cli
