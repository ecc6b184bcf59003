// image_source.h: the image a command was given: a file, or standard input as "-", raw or as the
// Intel HEX or S-records a programmer saved, told apart by content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/records.h"
#include "image_bytes.h"
#include "image_file.h"
#include "report/report.h"

namespace cuxsum::cli {

// Reads standard input whole when `path` is "-" (and a pipe the shell named by its descriptor, as
// /dev/stdin, the same way), else the file through `file` for `use`, under
// the same limits (empty, 4 GiB, memory); a programmer's text file is decoded into the bytes of
// its buffer, and `shape` says how to write them back. Reports why not and returns kExitFile
// when it cannot be read, kExitUsage when it is a programmer's file with a faulty line. For a
// decoded file, `asRead` (when given) receives its content as it stood, which an update must
// find there still; for a raw image it is left empty, the bytes being that content. Text that
// holds no records is refused (kExitUsage) unless `textAsImage` (--force) takes it as bytes.
int readImage(Report& report, const std::string& path, files::ImageFile* file,
              files::ImageFile::Use use, std::vector<uint8_t>* bytes, image::RecordShape* shape,
              bool textAsImage = false, std::vector<uint8_t>* asRead = nullptr);

// The image for looking at or for a result elsewhere, read as above into `bytes` without a copy
// where the file can be mapped; a programmer's file is decoded into memory, and a map it was
// decoded from is still asked whether the file changed.
int readImage(Report& report, const std::string& path, files::ImageBytes* bytes,
              image::RecordShape* shape, bool textAsImage = false);

// The name a fix command reads the image `path` by: "-" for one read as a stream (a pipe named
// /dev/stdin or /dev/fd/N holds nothing once read, so the command reads the file it came from on
// standard input, as for "-") and for any other name of a descriptor, else `path`.
std::string fixName(const std::string& path);

}  // namespace cuxsum::cli
