// platform_paths.h: what the shared file-layer tests need to know of the platform they run on.
#pragma once

#include <string>

namespace cuxsum::files::test {

// A device that takes any bytes and holds none: /dev/null, NUL.
std::string nullDevice();

// Standard input read from the file at `path`, or standard output written to it, for as long as
// the object lives; the stream is put back afterwards.
class StandardStreamFromFile {
  public:
    enum class Stream { kInput, kOutput };
    StandardStreamFromFile(Stream stream, const std::string& path);
    ~StandardStreamFromFile();
    StandardStreamFromFile(const StandardStreamFromFile&) = delete;
    StandardStreamFromFile& operator=(const StandardStreamFromFile&) = delete;

  private:
    int descriptor_;  // 0 or 1
    int saved_;       // the descriptor it had, kept elsewhere meanwhile
};

}  // namespace cuxsum::files::test
