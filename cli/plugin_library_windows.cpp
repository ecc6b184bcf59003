// plugin_library_windows.cpp: the loader on Windows: LoadLibraryA and GetProcAddress, as hosts use.
#include <windows.h>

#include "plugin_library.h"

namespace cuxsum::cli {

void* openLibrary(const std::string& path, std::string* why) {
    // The file the user named, never one of that name found along the DLL search path.
    char full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const std::string file = length > 0 && length < sizeof full ? full : path;
    HMODULE library = LoadLibraryA(file.c_str());
    if (library == nullptr) {
        const DWORD code = GetLastError();
        char text[512] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, sizeof text, nullptr);
        *why = text;
        while (!why->empty() && (why->back() == '\n' || why->back() == '\r')) why->pop_back();
        if (why->empty()) *why = "error " + std::to_string(code);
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
