// held_target.cpp: the steps of holding a file to replace, shared by updates and results.
#include "windows/held_target.h"

#include "windows/windows_error.h"
#include "windows/windows_path.h"

namespace cuxsum::files {
namespace {

// Whether two looks at a file saw the same file with the same size, time and attributes.
bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    // Volume serial and file index say it is the same file; size, write time and attributes say it
    // was not altered in place.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow &&
           a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
           a.dwFileAttributes == b.dwFileAttributes;
}

std::string linkWarning(const std::string& path, DWORD links) {
    return "'" + path + "' had " + std::to_string(links) +
           " hard links; the others keep the old content";
}

}  // namespace

// `wide` is built from the member `path`, which works because the struct declares `path` first.
HeldTarget::HeldTarget(const std::string& targetPath) : path(targetPath), wide(widePath(path)) {}

std::string HeldTarget::takeTurn() {
    // The folder comes first because the turn's mutex is named from the folder's identity, falling
    // back to the full path without it.
    folder.open(wide);
    return turn.take(folder, wide);
}

std::string HeldTarget::openForUpdate() {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A missing file passes this test and gets its error from the opening below.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return "it is read-only; it was left as it was";
    }
    std::string problem;
    file = files::openForUpdate(path, wide, &problem);
    if (file == INVALID_HANDLE_VALUE) return problem;
    return look();
}

std::string HeldTarget::look() {
    if (GetFileType(file) != FILE_TYPE_DISK) return "it is not a regular file";
    // These facts are the baseline that replace() compares with just before the move.
    if (!GetFileInformationByHandle(file, &info)) return windowsErrorText(GetLastError(), path);
    return "";
}

void HeldTarget::close() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Resetting the handle lets replace() close the file and the destructor call close() again
    // without closing a handle twice.
    file = INVALID_HANDLE_VALUE;
}

bool HeldTarget::replace(ByteView bytes, const std::function<std::string()>& check,
                         const char* changed, WriteWarnings* warnings, std::string* error) {
    // The facts are read while the handle is still open, and the file is closed whatever they say,
    // since the move cannot replace a file held here. Facts that cannot be read count as a change.
    const auto release = [this, changed]() -> std::string {
        BY_HANDLE_FILE_INFORMATION now{};
        const bool same = GetFileInformationByHandle(file, &now) && sameFile(info, now);
        close();
        if (!same) return changed;
        return folder.moved();
    };
    const bool ok = putInPlace(path, wide, info.dwFileAttributes, bytes, check, release, error) ==
                    Placed::kDone;
    // The count includes this name, so 1 means no other name keeps the old content.
    if (ok && info.nNumberOfLinks > 1) warnings->push_back(linkWarning(path, info.nNumberOfLinks));
    return ok;
}

Placed HeldTarget::placeNew(ByteView bytes, const std::function<std::string()>& check,
                            std::string* error) {
    // No file is held for a new name, so the last step before the move only asks whether the
    // folder is still in place.
    const auto folderCheck = [this]() { return folder.moved(); };
    return putInPlace(path, wide, INVALID_FILE_ATTRIBUTES, bytes, check, folderCheck, error);
}

}  // namespace cuxsum::files
