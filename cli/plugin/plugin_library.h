// plugin_library.h: the platform's dynamic loader, reduced to what loading a plug-in needs.
#pragma once

#include <string>

namespace cuxsum::cli {

using AnyFunction = void (*)();

// Loads the library file at `path`; nullptr with `why` set when it cannot be loaded.
void* openLibrary(const std::string& path, std::string* why);
// The exported function of that name, or nullptr.
AnyFunction findFunction(void* library, const char* name);
void closeLibrary(void* library);

}  // namespace cuxsum::cli
