// report_stream.h: where the tool's report lines go. Standard output, unless the image itself
// goes there: then the report moves to standard error, so the stream carries the image alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cuxsum::cli {

std::FILE* reportStream();
void reportToStandardError();

// Whether writing to `path` writes to this process's standard output: "-", or a path to the
// file, pipe or device that standard output is. Such a path is written through descriptor 1,
// never replaced, so that whatever the shell opened gets the bytes.
bool isStandardOutput(const std::string& path);

// Writes the image to standard output and flushes it. On failure returns false with `error`.
bool writeStandardOutput(const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace cuxsum::cli
