// result_file.cpp: where --output and stack write on Windows: a held file replaced, a new one
// moved in without replacing, or a device written into.
#include <windows.h>

#include "image_file.h"
#include "windows/device_names.h"
#include "windows/file_replace.h"
#include "windows/windows_error.h"
#include "windows/windows_path.h"

namespace cuxsum::files {
namespace {

// Decides what a result's target is and then writes it. open() sorts the target into new, existing
// or device, refuses what needs force, and for files takes the folder and the turn at the name.
// write() follows that choice: devices get the bytes directly, files through a temporary that is
// moved into place. Both share one Held, which keeps everything taken between the two calls, so
// open() has to succeed first. writeImage() joins the two for callers that already have the bytes.
enum class Kind { kNew, kRegular, kDevice };

}  // namespace

struct ResultFile::Held {
    std::string path;
    std::wstring wide;
    bool force = false;
    Kind kind = Kind::kNew;
    HANDLE file = INVALID_HANDLE_VALUE;  // for kRegular: open for an update
    BY_HANDLE_FILE_INFORMATION info{};
    HeldFolder folder;
    NameTurn turn;  // let go after the move, when the object ends

    // Closes the file while the turn is still held, since members end only after this body.
    ~Held() { close(); }
    void close() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    // Opens the existing file for an update, as ImageFile does: "" or why not.
    std::string hold() {
        // Asked before opening, so that the user reads about the flag and not a general refusal of
        // access.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            return "it is read-only; it was left as it was";
        }
        std::string problem;
        file = openForUpdate(path, wide, &problem);
        if (file == INVALID_HANDLE_VALUE) return problem;
        if (!GetFileInformationByHandle(file, &info)) return windowsErrorText(GetLastError(), path);
        // Set last: write() takes kRegular to mean that `file` is open and `info` is filled.
        kind = Kind::kRegular;
        return "";
    }
};

ResultFile::ResultFile() = default;
ResultFile::~ResultFile() = default;

ResultFile::Opened ResultFile::open(const std::string& path, bool force, std::string* error) {
    held_.reset();
    auto held = std::make_unique<Held>();
    held->path = path;
    held->wide = widePath(path);
    held->force = force;
    // Has to come before the general device test, which is true for these paths too and would
    // accept them without force.
    if (isDiskDeviceName(held->wide) && !force) {
        *error = path +
                 " is a disk or volume device: the image would be written over its first bytes; "
                 "--force writes it";
        return Opened::kNeedsForce;
    }
    if (isDeviceName(held->wide)) {
        // Needs neither folder nor turn, since nothing is moved to a device's name.
        held->kind = Kind::kDevice;
        held_ = std::move(held);
        return Opened::kReady;
    }
    // Failure here is taken as a free name. If that proves wrong, the move of a new file replaces
    // nothing and reports it.
    const DWORD attributes = GetFileAttributesW(held->wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            *error = "cannot write '" + path + "': it is a directory";
            return Opened::kFailed;
        }
        // Asks for no access to the content and shares everything, because only the type is wanted
        // and other programs should not be disturbed.
        HANDLE existing = CreateFileW(held->wide.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        // A file that cannot be opened even this way counts as a disk file, so that with force
        // hold() finds and words the reason.
        const bool disk =
            existing == INVALID_HANDLE_VALUE || GetFileType(existing) == FILE_TYPE_DISK;
        if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
        if (!disk) {
            held->kind = Kind::kDevice;
            held_ = std::move(held);
            return Opened::kReady;
        }
        if (!force) {
            *error = path + " exists; --force replaces it";
            return Opened::kNeedsForce;
        }
        held->folder.open(held->wide);
        std::string problem = held->turn.take(held->folder, held->wide);
        // The file is opened only with the turn in hand; otherwise this run could take it from the
        // one whose turn it is.
        if (problem.empty()) problem = held->hold();
        if (!problem.empty()) {
            *error = "cannot write '" + path + "': " + problem;
            return Opened::kFailed;
        }
    } else {
        // There is no file to hold yet, but the name is taken, so that two runs creating it go one
        // after the other. The one that waited has already seen the name as free and learns of the
        // new file in write(), as kAppeared.
        held->folder.open(held->wide);
        const std::string problem = held->turn.take(held->folder, held->wide);
        if (!problem.empty()) {
            *error = "cannot write '" + path + "': " + problem;
            return Opened::kFailed;
        }
    }
    held_ = std::move(held);
    return Opened::kReady;
}

bool ResultFile::write(ByteView bytes, WriteWarnings* warnings, std::string* error,
                       const SourceCheck& source) {
    if (!held_) {
        *error = "cannot write a result whose target was not looked at";
        return false;
    }
    Held& held = *held_;
    if (held.kind == Kind::kDevice) {
        if (!writeInto(held.path, held.wide, bytes, error)) return false;
        // Asked after the writing, so that a source changed during it is noticed as well. The
        // bytes are already out by then, so the answer can only turn the result into a failure.
        const std::string why = source ? source() : "";
        if (!why.empty()) *error = "cannot write '" + held.path + "': " + why + unsoundBytes();
        return why.empty();
    }
    const auto folderCheck = [&held]() { return held.folder.moved(); };
    if (held.kind == Kind::kNew) {
        // INVALID_FILE_ATTRIBUTES marks the target as new, and with no handle to close, the folder
        // check takes the place of `release`.
        const Placed placed = putInPlace(held.path, held.wide, INVALID_FILE_ATTRIBUTES, bytes,
                                         source, folderCheck, error);
        if (placed == Placed::kDone) return true;
        if (placed == Placed::kFailed) return false;
        // Only kAppeared gets this far: the temporary was complete, but another file took the name
        // before the move.
        if (!held.force) {
            *error += " (--force replaces it)";
            return false;
        }
        // The user allowed replacing: the newcomer is held like any existing file, so that the
        // write that made it comes first.
        const std::string problem = held.hold();
        if (!problem.empty()) {
            *error = "cannot write '" + held.path + "': " + problem;
            return false;
        }
    }
    // Compares with the facts hold() took, in open() or just above for a newcomer, and must do so
    // before the handle is closed.
    const auto release = [&held]() -> std::string {
        BY_HANDLE_FILE_INFORMATION now{};
        const bool same = GetFileInformationByHandle(held.file, &now) && sameFile(held.info, now);
        held.close();
        if (!same) return "it changed while the result was made";
        return held.folder.moved();
    };
    // After kAppeared this is a second full pass with a new temporary, the first having been
    // deleted, and `source` is asked again.
    const bool ok = putInPlace(held.path, held.wide, held.info.dwFileAttributes, bytes, source,
                               release, error) == Placed::kDone;
    // The count comes from hold(), before the move gave the name a new file.
    if (ok && held.info.nNumberOfLinks > 1) {
        warnings->push_back(linkWarning(held.path, held.info.nNumberOfLinks));
    }
    held_.reset();
    return ok;
}

bool writeImage(const std::string& path, ByteView bytes, bool force, WriteWarnings* warnings,
                std::string* error) {
    ResultFile file;
    // write() runs only on kReady; kNeedsForce and kFailed both become false, with `error` already
    // filled by open(). The turn and the folder are let go when `file` ends.
    return file.open(path, force, error) == ResultFile::Opened::kReady &&
           file.write(bytes, warnings, error);
}

}  // namespace cuxsum::files
