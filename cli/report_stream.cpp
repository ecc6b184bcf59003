// report_stream.cpp: the report's stream, and telling whether a path is standard output.
#include "report_stream.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cuxsum::cli {
namespace {

std::FILE* stream = nullptr;

}  // namespace

std::FILE* reportStream() {
    return stream != nullptr ? stream : stdout;
}

void reportToStandardError() {
    stream = stderr;
}

bool isStandardOutput(const std::string& path) {
    if (path == "-") return true;
#if defined(_WIN32)
    return false;
#else
    struct stat target {
    }, out{};
    if (::stat(path.c_str(), &target) != 0 || ::fstat(1, &out) != 0) return false;
    return target.st_dev == out.st_dev && target.st_ino == out.st_ino;
#endif
}

bool writeStandardOutput(const std::vector<uint8_t>& bytes, std::string* error) {
#if defined(_WIN32)
    // Text mode would turn every 0x0A into 0x0D 0x0A.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    errno = 0;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                    std::fflush(stdout) == 0;
    if (!ok) {
        *error = std::string("cannot write to standard output: ") +
                 (errno != 0 ? std::strerror(errno) : "write failed");
    }
    return ok;
}

}  // namespace cuxsum::cli
