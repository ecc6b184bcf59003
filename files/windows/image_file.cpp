// image_file.cpp: image files on Windows: read whole under a sharing mode that keeps
// other updates out, replaced by MoveFileExW after a flush.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <new>

#include "image_file.h"
#include "windows/temporary_cleanup.h"
#include "windows/windows_error.h"
#include "windows/windows_path.h"

namespace cuxsum::files {
namespace {

// How long an update waits for another update of the same file before it gives up.
constexpr DWORD kLockWaitMilliseconds = 30000;

std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + windowsErrorText(GetLastError(), path);
}

wchar_t upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Whether the path names a device: \\.\ paths, and the reserved names (CON, NUL, COM1, ...) in
// any folder and with any extension, which Windows gives to the device whatever the folder holds.
bool isDeviceName(const std::wstring& path) {
    if (path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') &&
        (path[1] == L'\\' || path[1] == L'/') && path[2] == L'.' &&
        (path[3] == L'\\' || path[3] == L'/')) {
        return true;
    }
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (slash != std::wstring::npos && slash + 1 == path.size() && path[slash] == L':') {
        // "CON:" names the device too.
        const size_t before = path.find_last_of(L"\\/", slash);
        name = path.substr(before == std::wstring::npos ? 0 : before + 1,
                           slash - (before == std::wstring::npos ? 0 : before + 1));
    }
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) c = upper(c);
    static const wchar_t* const kDevices[] = {L"CON", L"PRN",    L"AUX",
                                              L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (name == device) return true;
    }
    return name.size() == 4 &&
           (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
           name[3] >= L'1' && name[3] <= L'9';
}

bool writeAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// Devices take the bytes where they stand: replacing them is not possible, nor wanted.
bool writeInto(const std::string& path, const std::wstring& wide, const std::vector<uint8_t>& bytes,
               std::string* error) {
    HANDLE device = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        *error = failure("cannot open", path);
        return false;
    }
    const bool ok = writeAll(device, bytes);
    if (!ok) *error = failure("cannot write", path);
    CloseHandle(device);
    return ok;
}

std::wstring randomSuffix() {
    wchar_t text[13] = {};
    for (int half = 0; half < 2; ++half) {
        unsigned int value = 0;
        // Only unlikely to be taken: CREATE_NEW and the retries make it safe.
        if (rand_s(&value) != 0) value = GetTickCount() ^ (GetCurrentProcessId() << 12);
        for (int i = 0; i < 6; ++i) {
            text[half * 6 + i] = L"0123456789abcdef"[(value >> (4 * i)) & 0xF];
        }
    }
    return text;
}

// The leftover's pattern that the README names: .NAME.cuxsum-XXXXXXXXXXXX beside the file.
std::wstring temporaryName(const std::wstring& target) {
    const size_t slash = target.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    return folder + L"." + name.substr(0, 200) + L".cuxsum-" + randomSuffix();
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow &&
           a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
           a.dwFileAttributes == b.dwFileAttributes;
}

// Puts `bytes` at `target` through a temporary beside it. `attributes` are the replaced
// file's (hidden, system, archive), or INVALID_FILE_ATTRIBUTES for a new file. `release` runs
// just before the move: it closes the replaced file and says "" or why it may not be replaced.
bool replaceFile(const std::string& path, const std::wstring& target, DWORD attributes,
                 const std::vector<uint8_t>& bytes, std::string (*release)(void*), void* context,
                 std::string* error) {
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(target);
        const InterruptionsHeld held;
        // Sharing deletion lets an interruption remove it while it is open.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) armTemporaryCleanup(temporary);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = failure("cannot create a temporary file beside", path);
        if (release) release(context);
        return false;
    }
    bool ok = writeAll(file, bytes) && FlushFileBuffers(file);
    if (!ok) *error = failure("cannot write", path);
    CloseHandle(file);
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) {
        // The read-only flag never gets here: such a file is refused, never unflagged.
        const DWORD kept =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0 && !SetFileAttributesW(temporary.c_str(), kept)) {
            ok = false;
            *error = failure("cannot keep the attributes of", path);
        }
    }
    const InterruptionsHeld held;
    const std::string why = release ? release(context) : "";
    if (ok && !why.empty()) {
        ok = false;
        *error = "cannot replace '" + path + "': " + why + "; it was left as it was";
    }
    if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        *error = failure("cannot replace", path);
    }
    if (!ok) DeleteFileW(temporary.c_str());
    disarmTemporaryCleanup();
    return ok;
}

std::string linkWarning(const std::string& path, DWORD links) {
    return "'" + path + "' had " + std::to_string(links) +
           " hard links; the others keep the old content";
}

}  // namespace

struct ImageFile::Held {
    std::string path;
    std::wstring wide;
    HANDLE file = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    bool update = false;

    ~Held() { close(); }
    void close() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
};

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;

bool ImageFile::read(const std::string& path, Use use, std::vector<uint8_t>* bytes,
                     std::string* error) {
    held_.reset();
    auto held = std::make_unique<Held>();
    held->path = path;
    held->wide = widePath(path);
    held->update = use == Use::kUpdate;
    const std::string opening = held->update ? "cannot update '" : "cannot read '";
    const auto refuse = [&](const std::string& problem) {
        *error = opening + path + "': " + problem;
        return false;
    };
    if (isDeviceName(held->wide)) return refuse("it is a device, not a regular file");
    const DWORD attributes = GetFileAttributesW(held->wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return refuse("it is a directory");
    }
    if (held->update && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
        return refuse("it is read-only; it was left as it was");
    }
    // An update opens for writing (which a write-protected file refuses) and shares only
    // reading: a second update of the same file cannot open it until the first has ended.
    // Readers share everything, so that they never stand in an update's way.
    const DWORD access = held->update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share =
        held->update ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (DWORD waited = 0;; waited += 10) {
        held->file = CreateFileW(held->wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held->file != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        if (code != ERROR_SHARING_VIOLATION || !held->update) {
            return refuse(windowsErrorText(code, path));
        }
        if (waited >= kLockWaitMilliseconds) {
            return refuse("another program has had it open for " +
                          std::to_string(kLockWaitMilliseconds / 1000) +
                          " s; try again when it ends");
        }
        Sleep(10);
    }
    if (GetFileType(held->file) != FILE_TYPE_DISK) return refuse("it is not a regular file");
    if (!GetFileInformationByHandle(held->file, &held->info)) {
        return refuse(windowsErrorText(GetLastError(), path));
    }
    const uint64_t size = (uint64_t{held->info.nFileSizeHigh} << 32) | held->info.nFileSizeLow;
    std::string problem = imageSizeProblem(size);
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
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(held->file, bytes->data() + done, chunk, &got, nullptr)) {
            return refuse(windowsErrorText(GetLastError(), path));
        }
        if (got == 0) return refuse("the file shrank while it was read");
        done += got;
    }
    if (held->update) held_ = std::move(held);
    return true;
}

bool ImageFile::replace(const std::vector<uint8_t>& bytes, WriteWarnings* warnings,
                        std::string* error) {
    if (!held_) {
        *error = "cannot replace an image that was not read for an update";
        return false;
    }
    const auto release = [](void* context) -> std::string {
        Held& held = *static_cast<Held*>(context);
        BY_HANDLE_FILE_INFORMATION now{};
        const bool same = GetFileInformationByHandle(held.file, &now) && sameFile(held.info, now);
        // The move cannot replace a file this process still holds.
        held.close();
        return same ? "" : "it changed since it was read";
    };
    const bool ok = replaceFile(held_->path, held_->wide, held_->info.dwFileAttributes, bytes,
                                release, held_.get(), error);
    if (ok && held_->info.nNumberOfLinks > 1) {
        warnings->push_back(linkWarning(held_->path, held_->info.nNumberOfLinks));
    }
    held_.reset();
    return ok;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, WriteWarnings* warnings,
                std::string* error) {
    const std::wstring wide = widePath(path);
    if (isDeviceName(wide)) return writeInto(path, wide, bytes, error);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return replaceFile(path, wide, INVALID_FILE_ATTRIBUTES, bytes, nullptr, nullptr, error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    HANDLE existing =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = existing != INVALID_HANDLE_VALUE && GetFileType(existing) == FILE_TYPE_DISK;
    if (disk) GetFileInformationByHandle(existing, &info);
    if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
    if (existing != INVALID_HANDLE_VALUE && !disk) return writeInto(path, wide, bytes, error);
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        *error = "cannot write '" + path + "': it is read-only; it was left as it was";
        return false;
    }
    const bool ok = replaceFile(path, wide, attributes, bytes, nullptr, nullptr, error);
    if (ok && info.nNumberOfLinks > 1) warnings->push_back(linkWarning(path, info.nNumberOfLinks));
    return ok;
}

}  // namespace cuxsum::files
