// plugin_library.cpp: the loader on Linux: dlopen and dlsym.
#include <dlfcn.h>

#include <cstring>

#include "plugin/plugin_library.h"

namespace cuxsum::cli {

void* openLibrary(const std::string& path, std::string* why) {
    // A name without a slash would be searched for along the library path; the user named a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        *why = text != nullptr ? text : "unknown error";
    }
    return library;
}

AnyFunction findFunction(void* library, const char* name) {
    void* address = dlsym(library, name);
    AnyFunction function = nullptr;
    static_assert(sizeof function == sizeof address, "function and data pointers of one width");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

void closeLibrary(void* library) {
    dlclose(library);
}

}  // namespace cuxsum::cli
