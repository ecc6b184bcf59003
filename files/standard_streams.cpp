// standard_streams.cpp: images through standard input and output, in binary on every platform.
#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "binary_streams.h"
#include "image_file.h"

namespace cuxsum::files {

namespace {

// Reads `stream` whole, named `name` in the errors.
bool readWhole(std::FILE* stream, const std::string& name, std::vector<uint8_t>* bytes,
               std::string* error) {
    bytes->clear();
    try {
        char chunk[1 << 16];
        size_t got = 0;
        // fread returns 0 both at the end of the stream and on an error, so the loop ends the same
        // way for both and ferror tells them apart below.
        while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
            bytes->insert(bytes->end(), chunk, chunk + got);
            // A stream has no size to ask for beforehand, so an endless one is cut off here, at
            // most one 65536-byte chunk past 0xFFFFFFFF bytes, and the size is judged after the
            // loop.
            if (bytes->size() > 0xFFFFFFFFu) break;
        }
    } catch (const std::bad_alloc&) {
        bytes->clear();
        *error = notEnoughMemoryToRead(name);
        return false;
    }
    // Checked before the size, or a read that failed at the first byte would be judged as an empty
    // image.
    if (std::ferror(stream)) {
        *error = "cannot read " + name;
        return false;
    }
    const std::string problem = imageSizeProblem(bytes->size());
    if (!problem.empty()) {
        *error = "cannot read " + name + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace

bool readStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
    // Must come before the first read: text mode on Windows turns CR LF into LF and ends the input
    // at a Ctrl-Z byte.
    useBinaryMode(stdin);
    return readWhole(stdin, "standard input", bytes, error);
}

bool isStream(const std::string& path) {
    return path == "-" || isNamedStream(path);
}

bool readStream(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    if (path == "-") return readStandardInput(bytes, error);
    std::FILE* const stream = openNamedStream(path, "rb");
    if (stream == nullptr) {
        *error = "cannot read '" + path + "': " +
                 (errno == EBADF ? "the shell opened it for writing only" : std::strerror(errno));
        return false;
    }
    const bool read = readWhole(stream, "'" + path + "'", bytes, error);
    std::fclose(stream);
    return read;
}

bool writeStream(const std::string& path, ByteView bytes, std::string* error) {
    failWritesPastSizeLimit();
    // A short write need not set errno; cleared here, a value left by an earlier call cannot be
    // reported as the cause.
    errno = 0;
    std::FILE* const stream = openNamedStream(path, "wb");
    bool ok =
        stream != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // fclose writes out what is still buffered, so a failure may show only here. It stands before
    // `ok` so that the stream is closed even after a short write.
    if (stream != nullptr) ok = std::fclose(stream) == 0 && ok;
    if (!ok) {
        const bool readOnly = stream == nullptr && errno == EBADF;
        *error = "cannot write to '" + path + "': " +
                 (readOnly     ? "the shell opened it for reading only"
                  : errno != 0 ? std::strerror(errno)
                               : "write failed");
    }
    return ok;
}

bool writeStandardOutput(ByteView bytes, std::string* error) {
    useBinaryMode(stdout);
    failWritesPastSizeLimit();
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
