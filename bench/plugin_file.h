// plugin_file.h: the built plug-in file's ORVXCalculateChecksum, loaded as a host loads it, so
// that the benchmark also times the shipped file (the DLL under Wine) and not only its objects.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>

#include "cuxsum.h"

namespace cuxsum::bench {

// Null where the file cannot be loaded. The library stays loaded until the program ends.
inline ORVXCalculateChecksumFn loadPluginCalculate(const char* path) {
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) return nullptr;
    FARPROC entry = GetProcAddress(library, "ORVXCalculateChecksum");
#else
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    void* entry = dlsym(library, "ORVXCalculateChecksum");
#endif
    // Copied, not cast: ISO C++ has no cast between these pointer kinds.
    ORVXCalculateChecksumFn calculate = nullptr;
    static_assert(sizeof calculate == sizeof entry, "function pointers of one width");
    std::memcpy(&calculate, &entry, sizeof calculate);
    return calculate;
}

}  // namespace cuxsum::bench
