// image_file.h: reading an image file whole, and writing one back without ever losing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cuxsum::files {

// What a write had to tell the user besides success, such as a hard link it cut.
using WriteWarnings = std::vector<std::string>;

// One image file, read whole. Opened for an update, it is held against every other update from
// the read until it is replaced or the object ends, and the replace is refused when anything
// else changed the file in between; so two updates at once never lose one of them.
class ImageFile {
  public:
    enum class Use { kRead, kUpdate };

    ImageFile();
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Reads the regular file at `path`. Refuses devices, pipes, sockets and directories without
    // waiting on them, empty files, files of 4 GiB or more, and a file too big for the memory
    // left ("not enough memory to read"). kUpdate also refuses a file the user may not write or
    // whose owner the replacement could not keep, and waits a while for another update of the
    // same file to end. On failure returns false with `error` naming the file and the reason.
    bool read(const std::string& path, Use use, std::vector<uint8_t>* bytes, std::string* error);

    // After read(kUpdate): puts `bytes` in place of the file, through a temporary file that no
    // crash or interruption leaves behind, with its owner, permissions and extended attributes
    // kept. A failure leaves the file as it was read.
    bool replace(const std::vector<uint8_t>& bytes, WriteWarnings* warnings, std::string* error);

  private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// Writes `bytes` to `path`, as --output does: through symbolic links (a dangling one creates its
// target), replacing a regular file as ImageFile::replace does, or creating a new one. A device or
// pipe is written into directly and never replaced or removed.
bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, WriteWarnings* warnings,
                std::string* error);

// The checks every image passes once its kind and size are known: "" or the reason.
std::string imageSizeProblem(uint64_t size);

// The message for an image that does not fit in memory, also for a copy of it that fails.
std::string notEnoughMemoryToRead(const std::string& path);

}  // namespace cuxsum::files
