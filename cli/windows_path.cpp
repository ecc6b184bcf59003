// windows_path.cpp: paths for the wide Windows API.
#include "windows_path.h"

#include <windows.h>

namespace cuxsum::cli {

// Converts in two calls, the first only measuring; a failed measurement gives an empty path.
std::wstring widePath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    // Given -1, the length counts the terminating null: "a.bin" measures 6 and keeps 5.
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace cuxsum::cli
