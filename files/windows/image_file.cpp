// image_file.cpp: image files on Windows: read whole under a sharing mode that keeps other
// updates out, in a folder held against renaming, replaced by MoveFileExW after a flush.
#include <windows.h>

#include <new>

#include "image_file.h"
#include "windows/device_names.h"
#include "windows/held_target.h"
#include "windows/windows_error.h"

namespace cuxsum::files {

struct ImageFile::Held : HeldTarget {
    using HeldTarget::HeldTarget;
};

ImageFile::ImageFile() = default;
// Defined here, where Held is complete, because destroying held_ destroys a Held.
ImageFile::~ImageFile() = default;

bool ImageFile::read(const std::string& path, Use use, std::vector<uint8_t>* bytes,
                     std::string* error) {
    // Lets go of a file held by an earlier read first; otherwise reading the same path for an
    // update again would wait out the time limit on this object's own handle.
    held_.reset();
    auto held = std::make_unique<Held>(path);
    const bool update = use != Use::kRead;
    const std::string opening = update ? "cannot update '" : "cannot read '";
    const auto refuse = [&](const std::string& problem) {
        *error = opening + path + "': " + problem;
        return false;
    };
    if (isDeviceName(held->wide)) return refuse("it is a device, not a regular file");
    const DWORD attributes = GetFileAttributesW(held->wide.c_str());
    // Opening a folder this way would fail with a plain access error, so it is named here; a
    // missing path goes on and fails at the opening.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return refuse("it is a directory");
    }
    // An update opens for writing (which a write-protected file refuses) and shares only
    // reading; readers share everything, so that they never stand in an update's way.
    std::string problem;
    if (update) {
        problem = held->takeTurn();
        if (problem.empty()) problem = held->openForUpdate();
    } else {
        held->file = CreateFileW(held->wide.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        problem = held->file == INVALID_HANDLE_VALUE ? windowsErrorText(GetLastError(), path)
                                                     : held->look();
    }
    if (!problem.empty()) return refuse(problem);
    // Widened before the shift, since the halves are 32 bits each: high 1 and low 0 give
    // 4294967296.
    const uint64_t size = (uint64_t{held->info.nFileSizeHigh} << 32) | held->info.nFileSizeLow;
    problem = imageSizeProblem(size);
    if (!problem.empty()) return refuse(problem);
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        *error = notEnoughMemoryToRead(path);
        return false;
    }
    size_t done = 0;
    while (done < bytes->size()) {
        const size_t left = bytes->size() - done;
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a 2.5 GiB file needs
        // at least three calls.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(held->file, bytes->data() + done, chunk, &got, nullptr)) {
            return refuse(windowsErrorText(GetLastError(), path));
        }
        // Success with 0 bytes means the end of the file. A plain read shares writing, so the file
        // can be cut short meanwhile, and without this test the loop would never end.
        if (got == 0) return refuse("the file shrank while it was read");
        done += got;
    }
    // Only an update keeps the file, folder and turn for replace(). After a plain read, or any
    // refusal above, the local `held` closes them on return.
    if (update) held_ = std::move(held);
    return true;
}

bool ImageFile::read(const std::string& path, ImageBytes* bytes, std::string* error) {
    std::vector<uint8_t> read;
    if (!this->read(path, Use::kRead, &read, error)) return false;
    try {
        bytes->hold(std::move(read));
    } catch (const std::bad_alloc&) {
        *error = notEnoughMemoryToRead(path);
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
    // Compares the whole content through the handle still open, which also catches a change that
    // left size and time alone. It runs before the release step closes that handle.
    const auto check = [&held, &asRead]() { return contentChange(held.file, asRead); };
    const bool ok = held.replace(bytes, check, "it changed since it was read", warnings, error);
    // Ends the turn whether or not the move succeeded, so another replace() needs a new read for
    // an update first.
    held_.reset();
    return ok;
}

}  // namespace cuxsum::files
