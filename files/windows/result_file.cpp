// result_file.cpp: where --output and stack write on Windows: a held file replaced, a new one
// moved in without replacing, or a device written into.
#include <windows.h>

#include "image_file.h"
#include "windows/device_names.h"
#include "windows/held_target.h"

namespace cuxsum::files {
namespace {

// Opening a target sorts it into one of three kinds, and writing follows that choice: a device is
// written into, a new name gets the bytes placed there, and an existing disk file is replaced.
// open() leaves its findings in held_, and write() refuses to run without them. If a file takes a
// new name between the two calls, write() goes on to replace it, provided force was given.
enum class Kind { kNew, kRegular, kDevice };

}  // namespace

struct ResultFile::Held : HeldTarget {
    using HeldTarget::HeldTarget;
    bool force = false;
    Kind kind = Kind::kNew;  // kRegular: the file is open for an update
};

// Both are defined here, where Held is a complete type, because destroying held_ needs its full
// definition.
ResultFile::ResultFile() = default;
ResultFile::~ResultFile() = default;

// held_ is emptied first and filled only on the ways out that return kReady, so a refused or
// failed open leaves write() without a target, not with the previous one.
ResultFile::Opened ResultFile::open(const std::string& path, bool force, std::string* error) {
    held_.reset();
    auto held = std::make_unique<Held>(path);
    held->force = force;
    // This must come before the device branch below, which returns kReady without looking at
    // force.
    if (isDiskDeviceName(held->wide) && !force) {
        *error = path +
                 " is a disk or volume device: the image would be written over its first bytes; "
                 "--force writes it";
        return Opened::kNeedsForce;
    }
    if (isDeviceName(held->wide)) {
        held->kind = Kind::kDevice;
        held_ = std::move(held);
        return Opened::kReady;
    }
    const DWORD attributes = GetFileAttributesW(held->wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            *error = "cannot write '" + path + "': it is a directory";
            return Opened::kFailed;
        }
        // Access 0 asks for neither reading nor writing, since only the handle's type is wanted,
        // and full sharing lets other users of the file carry on.
        HANDLE existing = CreateFileW(held->wide.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        // A file that cannot be opened here counts as a disk file, so it goes through the force
        // check and the update path and is not written into as a device.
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
        std::string problem = held->takeTurn();
        if (problem.empty()) problem = held->openForUpdate();
        if (!problem.empty()) {
            *error = "cannot write '" + path + "': " + problem;
            return Opened::kFailed;
        }
        held->kind = Kind::kRegular;
    } else {
        const std::string problem = held->takeTurn();
        if (!problem.empty()) {
            *error = "cannot write '" + path + "': " + problem;
            return Opened::kFailed;
        }
    }
    held_ = std::move(held);
    return Opened::kReady;
}

// neededForce_ is cleared on each call and set only when the new name was taken and force was not
// given, which tells that refusal from other failures.
bool ResultFile::write(ByteView bytes, WriteWarnings* warnings, std::string* error,
                       const SourceCheck& source) {
    neededForce_ = false;
    if (!held_) {
        *error = "cannot write a result whose target was not looked at";
        return false;
    }
    Held& held = *held_;
    if (held.kind == Kind::kDevice) {
        if (!writeInto(held.path, held.wide, bytes, error)) return false;
        // The source is asked only after the bytes have gone into the device, so a complaint can
        // no longer stop the write and is returned as a failure instead.
        const std::string why = source ? source() : "";
        if (!why.empty()) *error = "cannot write '" + held.path + "': " + why + unsoundBytes();
        return why.empty();
    }
    if (held.kind == Kind::kNew) {
        const Placed placed = held.placeNew(bytes, source, error);
        if (placed == Placed::kDone) return true;
        if (placed == Placed::kFailed) return false;
        if (!held.force) {
            *error += " (--force replaces it)";
            neededForce_ = true;
            return false;
        }
        // The user allowed replacing: the newcomer is held like any existing file, so that the
        // write that made it comes first.
        const std::string problem = held.openForUpdate();
        if (!problem.empty()) {
            *error = "cannot write '" + held.path + "': " + problem;
            return false;
        }
        held.kind = Kind::kRegular;
    }
    const bool ok =
        held.replace(bytes, source, "it changed while the result was made", warnings, error);
    // `held` refers to what held_ owns, so the outcome is stored before the reset ends it. Another
    // write() then needs another open().
    held_.reset();
    return ok;
}

bool writeImage(const std::string& path, ByteView bytes, bool force, WriteWarnings* warnings,
                std::string* error) {
    ResultFile file;
    return file.open(path, force, error) == ResultFile::Opened::kReady &&
           file.write(bytes, warnings, error);
}

}  // namespace cuxsum::files
