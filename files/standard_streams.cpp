// standard_streams.cpp: images through standard input and output, in binary on every platform.
#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "binary_streams.h"
#include "image_file.h"

namespace cuxsum::files {

// Moves a whole image between the process's standard streams and memory, switching each stream to
// binary first so that no byte is translated on the way. Input is gathered in chunks and judged
// for size only once reading has ended; output counts as written only after a flush has succeeded
// too. Both directions report failure as false with a sentence in `error`.
bool readStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
    useBinaryMode(stdin);
    bytes->clear();
    try {
        char chunk[1 << 16];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
            bytes->insert(bytes->end(), chunk, chunk + got);
            // A pipe may never end, so reading stops with the first chunk that passes 4 GiB; the
            // size check below then sees the excess.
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

bool writeStandardOutput(ByteView bytes, std::string* error) {
    useBinaryMode(stdout);
    failWritesPastSizeLimit();
    // Cleared so that a code left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                    std::fflush(stdout) == 0;
    if (!ok) {
        *error = std::string("cannot write to standard output: ") +
                 (errno != 0 ? std::strerror(errno) : "write failed");
    }
    return ok;
}

}  // namespace cuxsum::files
