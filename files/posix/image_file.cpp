// image_file.cpp: image files on Linux: found through folder handles, read whole under an
// advisory lock, replaced by a rename in the folder they were read from.
#include "image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "posix/file_lock.h"
#include "posix/file_replace.h"
#include "posix/folder_walk.h"
#include "posix/held_folder.h"
#include "posix/image_maps.h"
#include "posix/regular_file.h"

namespace cuxsum::files {

struct ImageFile::Held {
    std::string path;   // as the user named it
    Place place;        // the folder the file was read from, and its name there
    ReplacedFile file;  // open and locked from the read on
    Descriptor fd;      // owns file.fd
};

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;

bool ImageFile::read(const std::string& path, Use use, std::vector<uint8_t>* bytes,
                     std::string* error) {
    held_.reset();
    neededForce_ = false;
    auto held = std::make_unique<Held>();
    held->path = path;
    const bool update = use != Use::kRead;
    std::string problem;
    if (findPlace(path, &held->place, &problem)) {
        held->fd =
            update ? openLocked(held->place, use == Use::kForcedUpdate, &held->file.info, &problem)
                   : openRegular(held->place, &held->file.info, &problem);
        held->file.fd = held->fd.get();
    }
    if (problem.empty()) problem = imageSizeProblem(static_cast<uint64_t>(held->file.info.st_size));
    if (problem.empty()) {
        try {
            problem = readWhole(held->file.fd, static_cast<size_t>(held->file.info.st_size), bytes);
        } catch (const std::bad_alloc&) {
            bytes->clear();
            bytes->shrink_to_fit();
            *error = notEnoughMemoryToRead(path);
            return false;
        }
    }
    if (!problem.empty()) {
        neededForce_ = update && problem == writeProtectedReason();
        *error = (update ? "cannot update '" : "cannot read '") + path + "': " + problem;
        return false;
    }
    if (update) held_ = std::move(held);
    return true;
}

bool ImageFile::read(const std::string& path, ImageBytes* bytes, std::string* error) {
    held_.reset();
    struct stat info {};
    Descriptor fd;
    std::string problem;
    // A batch's next name in the same folder is looked up in the folder held since the last.
    if (PlaceToRead found; findPlaceToRead(path, &found, &problem)) {
        fd = openRegular(found.place, &info, &problem);
    }
    if (problem.empty()) problem = imageSizeProblem(static_cast<uint64_t>(info.st_size));
    // Two maps cost two map calls and their unmapping, a few microseconds; a read costs the
    // fresh pages of its buffer and a copy, which grow with the file. Measured over verify runs
    // of 16 KiB to 4 MiB, reading wins below 64 KiB (at 16 KiB by about 5%) and mapping from
    // 64 KiB up, where a 27C512 read lies.
    constexpr off_t kSmallestMapped = 64 << 10;
    if (problem.empty() && (info.st_size < kSmallestMapped || !mapImage(fd.get(), info, bytes))) {
        try {
            const size_t size = static_cast<size_t>(info.st_size);
            problem = readWhole(fd.get(), size, bytes->roomToRead(size));
            if (problem.empty()) bytes->read();
        } catch (const std::bad_alloc&) {
            *error = notEnoughMemoryToRead(path);
            return false;
        }
    }
    if (!problem.empty()) {
        *error = "cannot read '" + path + "': " + problem;
        return false;
    }
    return true;
}

bool ImageFile::replace(ByteView asRead, ByteView bytes, WriteWarnings* warnings,
                        std::string* error) {
    if (!held_) {
        *error = "cannot replace an image that was not read for an update";
        return false;
    }
    Held& held = *held_;
    held.file.asRead = &asRead;
    const bool ok = replaceFile(held.path, held.place, held.file, bytes, warnings, error);
    // The lock ends with the old file, now unnamed: an update that waited finds the new one.
    held_.reset();
    return ok;
}

}  // namespace cuxsum::files
