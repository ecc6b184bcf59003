// plugin_library.cpp: the loader on Windows: LoadLibrary and GetProcAddress, as hosts use, after
// the path is seen to be no device or folder.
#include <windows.h>

#include "plugin/plugin_library.h"
#include "windows/device_names.h"
#include "windows/windows_error.h"
#include "windows/windows_path.h"

namespace cuxsum::cli {

using files::widePath;
using files::windowsErrorText;

void* openLibrary(const std::string& path, std::string* why) {
    // The file the user named, never one of that name found along the DLL search path.
    const std::wstring wide = widePath(path);
    // Refused from the name and attributes alone, without opening: a device or a pipe is no
    // library, and opening one may wait.
    if (files::isDeviceName(wide)) {
        *why = "it is a device, not a regular file";
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = "it is a directory";
        return nullptr;
    }
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
    const std::wstring file = length > 0 && length < MAX_PATH * 4 ? full : wide;
    HMODULE library = LoadLibraryW(file.c_str());
    if (library == nullptr) {
        *why = windowsErrorText(GetLastError(), path);
    }
    return library;
}

AnyFunction findFunction(void* library, const char* name) {
    return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace cuxsum::cli
