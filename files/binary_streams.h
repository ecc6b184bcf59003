// binary_streams.h: standard streams that carry bytes as they are, on every platform, and writes
// that fail rather than end the process.
#pragma once

#include <cstdio>
#include <string>

namespace cuxsum::files {

// Where the C library translates line ends (Windows text mode turns 0x0A into 0x0D 0x0A and
// stops reading at 0x1A), switches `stream` to binary; elsewhere does nothing.
void useBinaryMode(std::FILE* stream);

// Where a write past the process's file-size limit (ulimit -f) would end the process with a
// signal (SIGXFSZ), makes it the write's error (EFBIG) instead, so that the file is reported and
// the next one handled; elsewhere does nothing. Called before every write of an image.
void failWritesPastSizeLimit();

// Whether `path` names a pipe or socket this process holds open, by the name of its descriptor
// (/dev/stdin, /dev/stdout, /dev/fd/N, /proc/self/fd/N): what a shell hands over for a pipe or a
// process substitution (`<(...)`). No walk of names leads to such a pipe, so it is read through the
// descriptor. Never on Windows, whose shells hand over no such names.
bool isNamedStream(const std::string& path);

// Whether `path` names a descriptor of this process by its number, as above, whatever the
// descriptor holds: a regular file given as `/dev/stdin <FILE` too, whose name says nothing of
// the file. Never on Windows.
bool namesDescriptor(const std::string& path);

// A stream of its own on the descriptor such a path names, opened with `mode` ("rb", "wb"), for
// the caller to close; nullptr with errno set when there is none or the descriptor is not open
// that way.
std::FILE* openNamedStream(const std::string& path, const char* mode);

}  // namespace cuxsum::files
