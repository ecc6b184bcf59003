// plugin_library.cpp: the loader on Linux: the file checked and opened, then dlopen through its
// descriptor, and dlsym.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plugin/plugin_library.h"
#include "posix/regular_file.h"

namespace cuxsum::cli {
namespace {

void replaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

void* openLibrary(const std::string& path, std::string* why) {
    // A name without a slash would be searched for along the library path; the user named a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    *why = files::kindProblem(info.st_mode);
    if (!why->empty()) return nullptr;
    // Opened without waiting and checked again, then loaded through the descriptor: whatever is
    // put at the path meanwhile, the file loaded is the regular file checked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        *why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    *why = files::kindProblem(info.st_mode);
    if (!why->empty()) {
        ::close(fd);
        return nullptr;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    void* library = dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Without /proc, by its path.
    if (library == nullptr && ::access(self.c_str(), F_OK) != 0) {
        library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ::close(fd);
    if (library == nullptr) {
        const char* text = dlerror();
        *why = text != nullptr ? text : "unknown error";
        replaceAll(why, self, path);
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
