// image_file.cpp: image files on Windows: read whole under a sharing mode that keeps other
// updates out, in a folder held against renaming, replaced by MoveFileExW after a flush.
#include <windows.h>

#include <new>

#include "image_file.h"
#include "windows/device_names.h"
#include "windows/file_replace.h"
#include "windows/windows_error.h"
#include "windows/windows_path.h"

namespace cuxsum::files {

// Reads an image whole and, for an update, keeps the file open until new content takes its place.
// read() gathers its state in a local Held and hands it to the object only on success, so that a
// failed read lets go of everything at once. replace() needs that state: through the same handle
// it compares content and file facts with those of the read, then moves the new bytes in. Either
// way it ends the hold, so each replacement needs its own read for an update.
struct ImageFile::Held {
    std::string path;
    std::wstring wide;
    HANDLE file = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    HeldFolder folder;
    NameTurn turn;  // let go after the move, when the object ends

    // The file is closed in this body, before the members end in reverse order: the turn, then the
    // folder. The next run to get the turn thus finds the file free.
    ~Held() { close(); }
    // May be called twice: replace() closes before the move, and the destructor then finds nothing
    // left to close.
    void close() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
};

ImageFile::ImageFile() = default;
// Defined after Held, because destroying the owned object needs its complete type.
ImageFile::~ImageFile() = default;

bool ImageFile::read(const std::string& path, Use use, std::vector<uint8_t>* bytes,
                     std::string* error) {
    // An earlier hold goes first; a second update of the same path would otherwise meet this
    // object's own handle and wait 30 s for itself.
    held_.reset();
    auto held = std::make_unique<Held>();
    held->path = path;
    held->wide = widePath(path);
    const bool update = use != Use::kRead;
    const std::string opening = update ? "cannot update '" : "cannot read '";
    const auto refuse = [&](const std::string& problem) {
        *error = opening + path + "': " + problem;
        return false;
    };
    if (isDeviceName(held->wide)) return refuse("it is a device, not a regular file");
    const DWORD attributes = GetFileAttributesW(held->wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return refuse("it is a directory");
    }
    // Even when forced: replacing it would mean clearing the flag on the file first.
    if (update && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return refuse("it is read-only; it was left as it was");
    }
    // An update opens for writing (which a write-protected file refuses) and shares only
    // reading; readers share everything, so that they never stand in an update's way.
    std::string problem;
    // The turn's name is built from the folder's identity, so the folder is opened first, and the
    // file is opened only once the turn is taken.
    if (update) {
        held->folder.open(held->wide);
        problem = held->turn.take(held->folder, held->wide);
        if (!problem.empty()) return refuse(problem);
        held->file = openForUpdate(path, held->wide, &problem);
    } else {
        held->file = CreateFileW(held->wide.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held->file == INVALID_HANDLE_VALUE) problem = windowsErrorText(GetLastError(), path);
    }
    if (held->file == INVALID_HANDLE_VALUE) return refuse(problem);
    // Catches what the name did not show to be a device, now that there is a handle to ask.
    if (GetFileType(held->file) != FILE_TYPE_DISK) return refuse("it is not a regular file");
    if (!GetFileInformationByHandle(held->file, &held->info)) {
        return refuse(windowsErrorText(GetLastError(), path));
    }
    // Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 0
    // give 4294967296 bytes.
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
        // ReadFile takes its count as a DWORD, so one call asks for at most 1 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(held->file, bytes->data() + done, chunk, &got, nullptr)) {
            return refuse(windowsErrorText(GetLastError(), path));
        }
        // The end came before the size recorded above; without this test the loop would not end.
        if (got == 0) return refuse("the file shrank while it was read");
        done += got;
    }
    // After a plain read the local Held closes the file on return, and a later replace() is
    // refused.
    if (update) held_ = std::move(held);
    return true;
}

// Goes through a local vector, so that `bytes` is not touched until the whole image has been read.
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
    // `asRead` has to be the content read() delivered, not the edited image, or the file would
    // seem to have changed.
    const auto check = [&held, &asRead]() { return contentChange(held.file, asRead); };
    // The file's facts are taken through the handle before it is closed, and the folder is looked
    // at last, as close to the move as possible.
    const auto release = [&held]() -> std::string {
        BY_HANDLE_FILE_INFORMATION now{};
        const bool same = GetFileInformationByHandle(held.file, &now) && sameFile(held.info, now);
        held.close();
        if (!same) return "it changed since it was read";
        return held.folder.moved();
    };
    const bool ok = putInPlace(held.path, held.wide, held.info.dwFileAttributes, bytes, check,
                               release, error) == Placed::kDone;
    if (ok && held.info.nNumberOfLinks > 1) {
        warnings->push_back(linkWarning(held.path, held.info.nNumberOfLinks));
    }
    // Lets the folder and the turn go after a failure too, so a new try starts with read().
    held_.reset();
    return ok;
}

}  // namespace cuxsum::files
