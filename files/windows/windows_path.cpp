// windows_path.cpp: UTF-8 and UTF-16 paths for the wide Windows API.
#include "windows/windows_path.h"

#include <windows.h>

namespace cuxsum::files {

// The length -1 makes both calls include the closing NUL: "ab" counts 3, and the resize drops it
// to leave 2. An empty path counts 1 and ends empty.
std::wstring widePath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

// The same two calls in reverse. A failed count returns an empty string, so callers can't tell it
// from an empty path.
std::string narrowPath(const std::wstring& path) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

}  // namespace cuxsum::files
