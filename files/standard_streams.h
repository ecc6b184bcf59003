// standard_streams.h: an image read from standard input or written to standard output, as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::files {

// Reads standard input whole, under the limits every image keeps (not empty, under 4 GiB, in
// memory). On failure returns false with `error` saying why.
bool readStandardInput(std::vector<uint8_t>* bytes, std::string* error);

// Whether `path` is read as a stream, as standard input is: "-" itself, or a pipe or socket the
// shell handed over by the name of its descriptor (/dev/stdin, /dev/fd/N, <(...)).
bool isStream(const std::string& path);

// Reads the stream `path` names whole, under the same limits as standard input.
bool readStream(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes the image into the stream `path` names (above; a process substitution `>(...)`) and
// flushes it, as standard output is written. On failure returns false with `error`.
bool writeStream(const std::string& path, ByteView bytes, std::string* error);

// Writes the image to standard output and flushes it. On failure returns false with `error`.
bool writeStandardOutput(ByteView bytes, std::string* error);

}  // namespace cuxsum::files
