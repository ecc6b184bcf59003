// standard_input.cpp: reading an image from standard input, in binary on every platform.
#include "standard_input.h"

#include <cstdio>
#include <new>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cuxsum::cli {

bool readInput(const std::string& path, ImageFile* file, ImageFile::Use use,
               std::vector<uint8_t>* bytes, std::string* error) {
    if (path != "-") return file->read(path, use, bytes, error);
#if defined(_WIN32)
    // Text mode would turn every 0x0D 0x0A into 0x0A and stop at 0x1A.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    bytes->clear();
    try {
        char chunk[1 << 16];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
            bytes->insert(bytes->end(), chunk, chunk + got);
            if (bytes->size() > 0xFFFFFFFFu) break;
        }
    } catch (const std::bad_alloc&) {
        bytes->clear();
        *error = notEnoughMemoryToRead("standard input");
        return false;
    }
    if (std::ferror(stdin)) {
        *error = "cannot read standard input";
        return false;
    }
    const std::string problem = imageSizeProblem(bytes->size());
    if (!problem.empty()) {
        *error = "cannot read standard input: " + problem;
        return false;
    }
    return true;
}

}  // namespace cuxsum::cli
