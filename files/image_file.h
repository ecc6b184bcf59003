// image_file.h: reading an image file whole, and writing an image without ever losing a file.
//
// What this layer promises, on Linux and (where noted) on Windows:
// - Regular files only. An image is read from a regular file; a folder, pipe, socket or device is
//   refused from its entry alone, without being opened or waited on. An empty file, and one of
//   4 GiB or more, is refused too.
// - The locked read. A file read for an update is locked (flock on Linux; on Windows opened for
//   writing and shared only for reading, and its name taken in turn through a named mutex) from
//   the read until it is replaced, and so is an existing file that a result replaces, from the
//   first look on. Two writes of the tool to one file therefore happen one after the other, and
//   neither loses the other's result. A lock of another user is waited for only briefly.
// - The safe replace. New content goes into a temporary file in the file's own folder, is flushed
//   to disk and renamed over the file. Just before the rename the file must still be the one
//   read, at the same name, with the same size and times and, for an update, the same bytes:
//   otherwise the write is refused and the file left as it is. A failure at any step leaves it
//   as it was.
// - One folder. On Linux the path is walked name by name and the folder that holds the file is
//   held open from the read to the rename: the read, the temporary, the checks and the rename all
//   happen in that folder, whatever is renamed on the path meanwhile. No path is longer than one
//   name, so folders deeper than PATH_MAX work.
// - Links. Symbolic links are followed as the kernel follows them, except a link that another
//   user made in a sticky folder that everyone may write (such as /tmp) and that is not that
//   user's folder: the kernel's protected-symlinks rule, kept whatever the system's setting. A
//   dangling link as a write's target creates the file it names. A hard link is cut: the name
//   written gets the new content, its other names keep the old, and a warning says so.
// - No clobbering. A file that did not exist when it was looked at is created so that it never
//   replaces another: when a file appeared at the name meanwhile, the write is refused.
// - Attributes. A replacement keeps the owner, group, mode and every extended attribute it can
//   see (POSIX ACLs and security labels among them); when one of them cannot be carried over,
//   the write is refused. A file whose owner could not be kept, one the user may not write, and
//   one without any write permission (even for root, unless forced) are refused before a byte is
//   written. On Windows the hidden, system and archive flags are kept and a read-only file is
//   refused.
// - Devices. A character device or a pipe as a write's target is written into, never replaced or
//   removed; a block device only when forced, since its first bytes would be overwritten.
// - Temporaries. On Linux the temporary has no name while it is written (O_TMPFILE): a new file
//   is linked straight at its name, so that nothing of it is ever left, and a replacement is
//   named .NAME.cuxsum-XXXXXXXXXXXX beside the file just before the rename, so that only a hard
//   kill or a crash in the moment between those two calls leaves it. Where the filesystem has no
//   unnamed files, and on Windows, it has that name from the start: SIGINT, SIGTERM, SIGHUP or a
//   console interruption removes it, a hard kill or a crash before the rename leaves it.
// - Reading for looking at (verify, a result written elsewhere) takes no copy on Linux: the file
//   is mapped, as image_bytes.h says, and a result made from the map is written only while the
//   file is unchanged (SourceCheck).
// - Standard streams are in standard_streams.h; writes past a file-size limit are errors
//   (binary_streams.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"
#include "image_bytes.h"

namespace cuxsum::files {

// What a write had to tell the user besides success, such as a hard link it cut.
using WriteWarnings = std::vector<std::string>;

// Asked once a result is written and flushed, before it takes its name: "" when the bytes may
// stand, else why not (the file they came from changed meanwhile), and nothing is written.
using SourceCheck = std::function<std::string()>;

// One image file, read whole; read for an update, held from the read until it is replaced.
class ImageFile {
  public:
    // kForcedUpdate is kUpdate that also replaces a file without write permission (--force).
    enum class Use { kRead, kUpdate, kForcedUpdate };

    ImageFile();
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Reads the regular file at `path`. Refuses devices, pipes, sockets and folders without
    // waiting on them, empty files, files of 4 GiB or more, and a file too big for the memory
    // left ("not enough memory to read"). An update also refuses a file the user may not write
    // or whose owner the replacement could not keep, and waits a while for another program's
    // lock on it to end. On failure returns false with `error` naming the file and the reason.
    bool read(const std::string& path, Use use, std::vector<uint8_t>* bytes, std::string* error);

    // After a failed read(): whether it was a refusal that --force lets through (an update of a
    // file without any write permission), so that it counts as a usage error, as the others do.
    bool neededForce() const { return neededForce_; }

    // Reads the regular file at `path` for looking at, as read() with kRead does, without a
    // copy: mapped where the system maps it, else read into memory. Holds nothing afterwards.
    bool read(const std::string& path, ImageBytes* bytes, std::string* error);

    // After read() for an update: puts `bytes` in place of the file, which must still hold
    // `asRead` (the bytes read() gave), as the safe replace above says. The file is no longer
    // held afterwards, whatever the outcome.
    bool replace(ByteView asRead, ByteView bytes, WriteWarnings* warnings, std::string* error);

  private:
    struct Held;
    std::unique_ptr<Held> held_;
    bool neededForce_ = false;
};

// A file that a result goes to (--output, stack's chip), looked at before the result is made and
// held from then on until it is written.
class ResultFile {
  public:
    // kNeedsForce: what stands there is replaced or written over only with --force (an existing
    // regular file: "X exists; --force replaces it", a block device); the error says which.
    enum class Opened { kReady, kNeedsForce, kFailed };

    ResultFile();
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Looks at `path`, following links as above. An existing regular file is opened, checked as
    // an update is and locked; a new name is only noted. `force` lets an existing file, a file
    // without write permission and a block device through.
    Opened open(const std::string& path, bool force, std::string* error);

    // Puts `bytes` there: in place of the held file, as a new file that never takes the place of
    // one that appeared meanwhile (with `force`, one that did is locked and replaced in turn), or
    // into a device or pipe, which takes them as they come: `source` is asked afterwards there,
    // and a change is an error all the same.
    bool write(ByteView bytes, WriteWarnings* warnings, std::string* error,
               const SourceCheck& source = nullptr);

    // After a failed write(): whether it was a refusal that --force lets through (a file that
    // appeared at the new name meanwhile).
    bool neededForce() const { return neededForce_; }

  private:
    struct Held;
    std::unique_ptr<Held> held_;
    bool neededForce_ = false;
};

// ResultFile's open and write in one step; what needs `force` without it is an error.
bool writeImage(const std::string& path, ByteView bytes, bool force, WriteWarnings* warnings,
                std::string* error);

// The checks every image passes once its kind and size are known: "" or the reason.
std::string imageSizeProblem(uint64_t size);
// Whether a read's error is that the file is empty: a size no layout takes, like any other, not a
// file that could not be read.
bool isEmptyFileError(const std::string& error);

// The message for an image that does not fit in memory, also for a copy of it that fails.
std::string notEnoughMemoryToRead(const std::string& path);

// What follows the reason when bytes already went to a device, a pipe or standard output and
// their source changed meanwhile: "; what was written there is not the result".
const char* unsoundBytes();

}  // namespace cuxsum::files
