// plugin_library_windows.cpp: the loader on Windows: LoadLibraryA and GetProcAddress, as hosts use.
#include <windows.h>

#include "plugin_library.h"
#include "windows_error.h"

namespace cuxsum::cli {

void* openLibrary(const std::string& path, std::string* why) {
    // The file the user named, never one of that name found along the DLL search path.
    char full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const std::string file = length > 0 && length < sizeof full ? full : path;
    HMODULE library = LoadLibraryA(file.c_str());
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
